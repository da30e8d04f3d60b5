#pragma once

#include "tcpmodbus.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace Updater {
struct TBoardRecord;
}
class QObject;

// What the updater asks a board over its link and how it reads the answers. Board replies are
// words separated by single blanks, the first word naming the command, and end with ";".
class TBoardQuery
{
public:
    static QStringList ReplyWords(QString reply);
    // The second word of a "DEVICETYPE" reply; empty when there is none.
    static QString TypeWord(const QString& reply);
    // The value of a "VER" reply for processor idCpu: the only value, or the value at the
    // processor's place (empty when the reply has no such place). False when it holds no value.
    static bool VersionOfReply(const QString& reply, int idCpu, QString& version);

    // A link to the board; a missing board gets a link that never connects.
    static std::unique_ptr<TcpModbus> Link(
        const Updater::TBoardRecord* board, const TModbusTimings& timings, QObject* parent = nullptr);
    // Connects and asks "DEVICETYPE ?;"; true when the board names the given type.
    static bool AnswersAsType(TcpModbus& link, const QString& type);
    // Asks "VER ?;" on a link of its own; false when the board cannot be reached or names no version.
    static bool AskVersion(const Updater::TBoardRecord& board, const TModbusTimings& timings, QString& version);
};

// Text of "<name>.ver" in the directory, or "???" after telling the operator.
QString ReadVersionFile(const QString& dir, const QString& name);
