// Preferences over QSettings in INI format.
#include "platform/kit/Preferences.h"

#include <QSettings>
#include <QStandardPaths>

#include <map>
#include <memory>

namespace plat::kit {

namespace {
// Keeps one lazily opened QSettings INI store for the whole program and a map of registered
// defaults. settings() opens the store on first use, at g_file when it is set and otherwise as the
// user-scope "tal"/"tal" INI file. setPreferenceFile syncs and drops the open store, so the next
// access reopens it at the new path.
QString g_file;
std::unique_ptr<QSettings> g_settings;
std::map<QString, QString> g_defaults;

QSettings &settings() {
    if (!g_settings) {
        if (g_file.isEmpty())
            g_settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                     QStringLiteral("tal"), QStringLiteral("tal"));
        else
            g_settings = std::make_unique<QSettings>(g_file, QSettings::IniFormat);
    }
    return *g_settings;
}
} // namespace

void setPreferenceFile(const QString &path) {
    if (g_settings)
        g_settings->sync();
    g_settings.reset();
    g_file = path;
}

QString preferenceFile() { return settings().fileName(); }

void registerPreferenceDefault(const QString &key, const QString &value) {
    g_defaults[key] = value;
}

QString preference(const QString &key) {
    QSettings &s = settings();
    // A key that is stored with any value, even an empty one, hides its registered default.
    if (s.contains(key))
        return s.value(key).toString();
    auto it = g_defaults.find(key);
    return it == g_defaults.end() ? QString() : it->second;
}

void setPreference(const QString &key, const QString &value) { settings().setValue(key, value); }

void syncPreferences() { settings().sync(); }

} // namespace plat::kit
