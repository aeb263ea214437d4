/*
 * Turns a double into JSON number text through nlohmann::json's own serialiser.
 */
#include "plan/JsonNumber.h"

#include <nlohmann/json.hpp>

std::string jsonNumberText(double value) {
    return nlohmann::json(value).dump();
}
