#pragma once

#include "framesurface.h"

#include <QString>

#include <memory>

class QWidget;
class TDBLevel;
class TTemplateWin;

// Operator texts shared by the node operations.
extern const QString NameTakenText;
extern const QString TestNameTakenText;
extern const QString BadNameText;

// A frame window for one node operation, parented to the nodes' dialog parent.
std::unique_ptr<TTemplateWin> CreateNodeFrame(QWidget* parent, TFrameSurface surface = TFrameSurface::Raster);

// Whether a child of parent may take name (child null for a new one): the directory name must
// be usable and neither the shown names nor the directory names of the siblings may hold it in
// any letter case. Otherwise the operator is told why, under the given title.
bool CheckChildName(
    TDBLevel* parent, const TDBLevel* child, const QString& name, const QString& title, const QString& takenText);

// Gives a node a name checked with CheckChildName, renaming its directory with the changers'
// record (TDBLevel::SetName); when that fails the operator is told once what could not be written
// and the node keeps its name and directory.
bool RenameNode(TDBLevel* node, const QString& name);
// Tells the operator that the node could not take the name: the file that could not be written
// (notSaved), or else the directory that could not be renamed (or, for a node being added, made).
void TellNotRenamed(const TDBLevel* node, const QString& name, const QString& notSaved);
