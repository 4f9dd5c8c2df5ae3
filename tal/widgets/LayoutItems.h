// The items that the program's code looks up by name in its layouts, declared beside the code
// that looks them up, so that one check over every layout finds a renamed or retyped item
// before a user does. A window's source file declares its items once:
//
//   static const tal::LayoutItemDeclaration items{
//       {"TalDictionary", "talMainDialog", "talMainProjectDesc", "TalTextitem"}, ...};
#pragma once

#include <QString>

#include <initializer_list>
#include <vector>

namespace tal {

struct LayoutItem {
    const char *dictionary;
    const char *layout;
    const char *item;
    // The class the code takes the item as (a class that the layout's item is or derives from).
    const char *className;
};

class LayoutItemDeclaration {
public:
    LayoutItemDeclaration(std::initializer_list<LayoutItem> items);
};

// Every declaration made so far (those of the object files that the program links).
const std::vector<LayoutItem> &declaredLayoutItems();

// The layouts compiled into the program: (dictionary, name) pairs.
std::vector<std::pair<QString, QString>> compiledLayouts();

// One line per declared item that its layout lacks or holds as another class, and per layout
// that does not load; empty when all is well.
QStringList layoutItemProblems();
QStringList layoutItemProblems(const std::vector<LayoutItem> &items);

} // namespace tal
