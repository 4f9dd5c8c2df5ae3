// The meteorologic model file (.met): its writer and MetFileReader.
#pragma once

#include <string>

namespace tal {

class PrecipManager;

// The version text written into model files.
std::string modelFileVersion();

// Writes the model's file through a temporary file and a rename; 0, or -1 (nothing written
// without a method, or a failure with its notice).
int writeMetFile(PrecipManager &model, const std::string &path);

class MetFileReader {
public:
    // Reads the file into the model: the number of lines reported as unrecognised (0 when
    // every line was taken), or -1 on failure.
    int read(const std::string &path, PrecipManager &model);
};

} // namespace tal
