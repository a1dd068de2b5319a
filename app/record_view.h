// The record view: one record of a database written as text through the
// display script of its layout file, then shown in the text viewer.
#pragma once

#include <cstdint>
#include <string>

// Returns the key that closed the viewer: "q" or one of extraEndKeys.
std::string BuildRecordText(const std::string& layoutPath, const std::string& dataDirectory,
                            int32_t recordNumber, const std::string& extraEndKeys = "");
