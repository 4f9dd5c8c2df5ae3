// The card-image importer, as the project reaches it. The importer sits in a layer above the
// project (it fills the project's models with the whole model library), so the program
// registers it here once at start-up.
#pragma once

#include <functional>
#include <string>

namespace tal {

class BasinManager;
class ControlManager;
class GageManager;
class PrecipManager;

// Fills the three models and the project's gages (may be null) from the file; a relative
// path is taken in the project directory, an absolute one as it stands. The importer's result.
using Qor1ImportFunction =
    std::function<int(BasinManager &, PrecipManager &, ControlManager &, GageManager *,
                      const std::string &projectDirectory, const std::string &path)>;

void setQor1ImportFunction(Qor1ImportFunction function);
const Qor1ImportFunction &qor1ImportFunction();

} // namespace tal
