// The preference store: an INI file in the user's configuration folder, or in a folder that
// tests choose.
#pragma once

#include <QString>

namespace plat::kit {

// The file preferences live in; empty restores the user's own ("tal/tal.ini" in the user's
// configuration folder). Tests point it at a temporary folder before they touch preferences.
void setPreferenceFile(const QString &path);
QString preferenceFile();

// A default is answered while the store holds no value of its own for the key.
void registerPreferenceDefault(const QString &key, const QString &value);
QString preference(const QString &key);
void setPreference(const QString &key, const QString &value);
// Writes pending changes to the file.
void syncPreferences();

} // namespace plat::kit
