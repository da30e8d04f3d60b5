/*
 * Asks boards for their type and version over Modbus TCP and takes the values out of the text
 * replies. AnswersAsType works on a link the caller holds, while AskVersion opens one for the
 * single question.
 */
#include "boardquery.h"

#include "messagebox.h"
#include "updaterconfig.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMessageBox>

QStringList TBoardQuery::ReplyWords(QString reply)
{
    // Empty parts are kept, so even an empty reply yields one word and the list is never empty.
    return reply.remove(QLatin1Char(';')).split(QLatin1Char(' '));
}

QString TBoardQuery::TypeWord(const QString& reply)
{
    const QStringList words = ReplyWords(reply);
    return words.size() >= 2 ? words.at(1) : QString();
}

bool TBoardQuery::VersionOfReply(const QString& reply, int idCpu, QString& version)
{
    version.clear();
    const QStringList words = ReplyWords(reply);
    // A reply without any value says nothing about the board's version.
    if (words.size() < 2)
        return false;
    // A lone value serves every processor. With more, "VER 1.2 1.3;" gives "1.3" for idCpu 1;
    // idCpu 2 has no place there and leaves the version empty, though the result is still true.
    if (words.size() < 3)
        version = words.at(1);
    else if (idCpu + 1 >= 1 && idCpu + 1 < words.size())
        version = words.at(idCpu + 1);
    return true;
}

std::unique_ptr<TcpModbus> TBoardQuery::Link(
    const Updater::TBoardRecord* board, const TModbusTimings& timings, QObject* parent)
{
    // Both branches return an object, so callers use the link without testing it for null.
    if (!board)
        return std::make_unique<TcpModbus>(parent, QString(), 0, 0, timings);
    return std::make_unique<TcpModbus>(parent, board->Ip, board->Port, board->MBAddr, timings);
}

bool TBoardQuery::AnswersAsType(TcpModbus& link, const QString& type)
{
    QString reply;
    // The link is not closed here, so the caller can send further commands on it after a match.
    if (!link.Connect() || !link.SendStrCommand(QStringLiteral("DEVICETYPE ?;"), reply))
        return false;
    const QString word = TypeWord(reply);
    qDebug() << "Board type" << reply << word;
    return word == type;
}

bool TBoardQuery::AskVersion(const Updater::TBoardRecord& board, const TModbusTimings& timings, QString& version)
{
    version.clear();
    const std::unique_ptr<TcpModbus> link = Link(&board, timings);
    QString reply;
    return link->Connect() && link->SendStrCommand(QStringLiteral("VER ?;"), reply)
        && VersionOfReply(reply, board.IdCPU, version);
}

QString ReadVersionFile(const QString& dir, const QString& name)
{
    qDebug() << "Try get ver" << dir << name;
    const QString path = QDir::cleanPath(dir) + QLatin1Char('/') + name + QStringLiteral(".ver");
    QFile file(path);
    // The text is returned as stored, a line end included; whoever reads it as a number has to
    // trim it.
    if (file.open(QIODevice::ReadOnly))
        return QString::fromUtf8(file.readAll());
    qDebug() << file.errorString();
    QMessageBox box(QMessageBox::Critical, QStringLiteral("test"), path + QStringLiteral(": ") + file.errorString(),
        QMessageBox::Ok);
    ExecTrackedMessageBox(&box);
    return QStringLiteral("???");
}
