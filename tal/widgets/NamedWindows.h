// The windows that several layers open by their dialog name (the basin setup window, the basin
// model attributes, the method editors, the basin model dialogs): the program installs one
// opener per name at start-up and a caller asks by name, so that windows of one layer open
// those of another without including them. Models travel by name, never by pointer.
#pragma once

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace tal {

struct NamedWindowRequest {
    std::string basinModel;             // the basin model, "" for the current one
    std::vector<std::string> elements;  // the elements the window works on, in basin order
    QWidget *parent = nullptr;
};

using NamedWindowOpener = std::function<void(const NamedWindowRequest &)>;

// Installs (or, with an empty function, removes) the opener of the window of that name.
void setNamedWindowOpener(const std::string &dialogName, NamedWindowOpener opener);
bool hasNamedWindowOpener(const std::string &dialogName);
// Opens the window; false (and nothing happens) when the program has no opener for it.
bool openNamedWindow(const std::string &dialogName, const NamedWindowRequest &request);

} // namespace tal
