#pragma once

#include <QByteArray>
#include <QIODevice>

// The body of a request to the unit, for the network layer to read once. Qt sends a request again
// when its connection closes before any byte of the answer, as long as it can rewind the body: this
// one it cannot (sequential, never reset, not buffered by Qt), so a cut connection comes back to
// the link as a failure and nothing reaches the unit twice. Qt's network thread asks the body of
// this thread only once a connection stands, so its first reading (WentOut) tells when any of it
// can have been written.
class TRequestBody : public QIODevice
{
    Q_OBJECT
public:
    TRequestBody(const QByteArray& data, QObject* parent);

    bool reset() override { return false; }
    bool seek(qint64 position) override { return position == pos(); }
    qint64 size() const override { return Data.size(); }
signals:
    // The network asked for the body the first time: from now on the unit may have the request.
    void WentOut();

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    QByteArray Data;
    qint64 Position = 0;
};
