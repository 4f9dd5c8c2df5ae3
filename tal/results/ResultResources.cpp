// Column and unit sets from the compiled-in resource files, and the summary date texts.
#include "tal/results/ResultResources.h"

#include "tal/widgets/TalApplication.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tal {

namespace {

// Reads the resource ":/<dictionary>/<group>.json", for example
// ":/TalUnitsDictionary/talOHUnits.json". A file that will not open, bad JSON or a top-level array
// each give an empty object, which the callers here turn into an empty result.
QJsonObject readGroup(const char *dictionary, const std::string &group) {
    QFile file(QStringLiteral(":/%1/%2.json")
                   .arg(QLatin1String(dictionary), QString::fromStdString(group)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

std::vector<std::string> loadColumnList(const std::string &group, const std::string &list) {
    std::vector<std::string> headings;
    // A list that is missing or not an array yields no headings; an entry that is not a string
    // yields an empty heading.
    const QJsonValue value = readGroup("TalColumnsDictionary", group).value(QString::fromStdString(list));
    for (const QJsonValue &entry : value.toArray())
        headings.push_back(entry.toString().toStdString());
    return headings;
}

std::vector<std::pair<std::string, std::string>> loadUnitSet(const std::string &group,
                                                             const std::string &set) {
    std::vector<std::pair<std::string, std::string>> entries;
    const QJsonObject object =
        readGroup("TalUnitsDictionary", group).value(QString::fromStdString(set)).toObject();
    // QJsonObject keeps its keys sorted, so the entries come out in key order, not file order.
    for (auto it = object.begin(); it != object.end(); ++it)
        entries.emplace_back(it.key().toStdString(), it.value().toString().toStdString());
    return entries;
}

std::string summaryDateText(const DateTime &time) {
    // The undefined case is checked first, so dateText is only asked for a defined time.
    return time.isDefined() ? time.dateText(kDateStyleShortSpaced) : std::string("Undefined");
}

std::string summaryTimeOfDay(const DateTime &time) {
    return time.isDefined() ? time.timeTextHHMM() : std::string();
}

std::string summaryDateTimeText(const DateTime &time) {
    // When the time is undefined this gives "Undefined" and two blanks, since the time of day is
    // empty.
    return summaryDateText(time) + "  " + summaryTimeOfDay(time);
}

void countResultWindowOpened() {
    // Without an application instance nothing is counted, on open or on close.
    if (TalApplication *app = TalApplication::instance())
        app->dialogOpened();
}

void countResultWindowClosed() {
    if (TalApplication *app = TalApplication::instance())
        app->dialogClosed();
}

} // namespace tal
