/*
 * Hands the body out from front to back and signals the first bytes taken.
 */
#include "requestbody.h"

#include <cstring>

TRequestBody::TRequestBody(const QByteArray& data, QObject* parent)
    : QIODevice(parent)
    , Data(data)
{
    open(QIODevice::ReadOnly);
}

qint64 TRequestBody::readData(char* data, qint64 maxSize)
{
    // An empty body gives 0 at once, so WentOut is never emitted for it.
    const qint64 count = qMin(maxSize, qint64(Data.size()) - Position);
    if (count <= 0)
        return maxSize > 0 ? -1 : 0; // all of it is here from the start: nothing more comes
    // Noted before Position moves on.
    const bool first = Position == 0;
    std::memcpy(data, Data.constData() + Position, size_t(count));
    Position += count;
    if (first)
        emit WentOut();
    return count;
}

qint64 TRequestBody::writeData(const char*, qint64)
{
    return -1;
}
