// A message sink for the fuzz targets of the model files: keeps notices off the console.
#pragma once

#include "tal/core/Messages.h"

#include <string>

namespace fuzz {

class QuietSink : public tal::MessageSink {
public:
    void showInformation(const std::string &) override {}
    void showWarning(const std::string &) override {}
    void showCriticalError(const std::string &) override {}
};

} // namespace fuzz
