// The catalogue's figure columns taken from a run's figures, and its time stamps.
#include "catalogue/CatalogueRun.h"

#include <ctime>

// Looks up each key of kFigureColumns in turn, so a value's position names its column; a figure
// that is missing leaves its place empty, not zero.
std::array<std::optional<double>, kFigureColumns.size()> figureValues(
    const HeaterFigures& figures) {
    std::array<std::optional<double>, kFigureColumns.size()> values;
    for (size_t i = 0; i < kFigureColumns.size(); ++i)
        if (const Figure* figure = figures.find(kFigureColumns[i].Key); figure != nullptr)
            values[i] = figure->Value;
    return values;
}

// The fixed width makes text order time order, which the bounds in querySql rely on.
std::string isoUtc(int64_t unixSeconds) {
    const auto seconds = static_cast<std::time_t>(unixSeconds);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}
