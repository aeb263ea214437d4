// Reading record and transient files back as tables of text fields.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using Table = std::vector<std::vector<std::string>>;

// A result file as rows of fields; every field ends with a tab and every line with CR LF.
inline Table readResultTable(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    Table rows;
    std::string line;
    while (std::getline(content, line, '\n')) {
        EXPECT_FALSE(line.empty() || line.back() != '\r') << "CR LF line end";
        if (!line.empty())
            line.pop_back();
        std::vector<std::string> fields;
        std::stringstream fieldStream(line);
        std::string field;
        while (std::getline(fieldStream, field, '\t'))
            fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

inline size_t columnOf(const Table& table, const std::string& name) {
    for (size_t i = 0; i < table.front().size(); ++i)
        if (table.front()[i] == name)
            return i;
    ADD_FAILURE() << "no column " << name;
    return 0;
}
