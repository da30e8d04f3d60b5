#pragma once

#include <QString>
#include <QStringList>

class QComboBox;
class QListWidget;

// Norm templates: files "norms_<type word>_<name>.json" holding a TNormsStructFile. They are read
// from the program directory and from "base" of the database directory; new ones are written
// into "base".

// The two places templates are read from, the program directory first.
QString NormsProgramDir();
QString NormsBaseDir();
// The file name of a new template of a type: the name sanitised, blanks as "_".
QString NormsFileName(int testMode, const QString& name);
// The template files of a directory, in the listing's own order.
QStringList NormsFiles(const QString& dir);
// Appends one entry (the norms' name, the file's path as data) per template of the type.
void FillNormsComboBox(const QString& dir, int testMode, QComboBox* combo);
// Appends one item (name, path as user data, the type's tree icon) per template with a type.
void FillNormsListWidget(const QString& dir, QListWidget* list);
// Whether a template of that file name lies in either place.
bool NormsFileExists(const QString& fileName);
