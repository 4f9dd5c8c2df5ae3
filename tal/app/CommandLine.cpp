// The rules of the command line, tested in a fixed order for each word.
#include "tal/app/CommandLine.h"

#include "platform/text/Text.h"

namespace tal {

CommandLine readCommandLine(int argc, const char *const *argv) {
    CommandLine line;
    bool projectExpected = false;
    bool scriptExpected = false;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i] ? argv[i] : "";
        if (projectExpected) {
            line.projectFile = word;
            projectExpected = false;
        } else if (scriptExpected) {
            line.scriptFile = word;
            scriptExpected = false;
        } else if (plat::text::equalsNoCase(word, "nosplash")) {
            line.splash = 0;
        } else if (plat::text::equalsNoCase(word, "nosave")) {
            line.noSave = 1;
        } else if (plat::text::containsNoCase(word, "-p")) {
            // The file follows the first two characters, wherever "-p" stood in the word.
            if (word.size() > 2)
                line.projectFile = word.substr(2);
            else
                projectExpected = true;
        } else if (plat::text::containsNoCase(word, "-s")) {
            if (word.size() > 2)
                line.scriptFile = word.substr(2);
            else
                scriptExpected = true;
        }
    }
    return line;
}

} // namespace tal
