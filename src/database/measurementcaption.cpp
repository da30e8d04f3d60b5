#include "measurementcaption.h"

#include "measurementfiles.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <array>
#include <cstring>

namespace {
constexpr qint64 ChunkSize = 64 * 1024;
// A caption value longer than this is no comment an operator typed; it is skipped unread.
constexpr int MaxCaptionValue = 1024 * 1024;
// Keys are compared only up to this length; longer ones are none of the caption's.
constexpr int MaxKeyLength = 64;
// The longest number or literal kept; a longer one does not read as a number anyway.
constexpr int MaxScalarLength = 64;

// One JSON token (a string with its quotes, a number, true, ...) as the JSON reader gives it;
// undefined when it does not parse.
QJsonValue Decode(const QByteArray& token)
{
    if (token.isEmpty())
        return QJsonValue(QJsonValue::Undefined);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson('[' + token + ']', &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        return QJsonValue(QJsonValue::Undefined);
    return document.array().at(0);
}

// Where the string that data[i] lies in ends: the index of its closing quote, or size when the
// chunk ends first (escaped then says whether the chunk ended on a backslash).
int StringEnd(const char* data, int i, int size, bool* escaped)
{
    for (;;) {
        if (i >= size)
            return size;
        if (*escaped) {
            *escaped = false;
            ++i;
            continue;
        }
        const char* from = data + i;
        const auto quote = static_cast<const char*>(std::memchr(from, '"', size_t(size - i)));
        const char* stop = quote ? quote : data + size;
        const auto slash = static_cast<const char*>(std::memchr(from, '\\', size_t(stop - from)));
        if (!slash)
            return quote ? int(quote - data) : size;
        i = int(slash - data) + 1;
        *escaped = true;
    }
}

bool IsDelimiter(int c)
{
    return c < 0 || c == ',' || c == '}' || c == ']' || c == ':' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Walks the file in chunks; nesting is counted, never recursed into, so neither a deep nor a long
// body costs more than the chunk.
class TCaptionScanner
{
public:
    explicit TCaptionScanner(QIODevice* file)
        : File(file)
    { }

    // The next byte; -1 at the end of the file, on a read error and past the size bound.
    int Get()
    {
        if (Pos == Chunk.size() && !Fill())
            return -1;
        return uchar(Chunk.at(Pos++));
    }

    int GetPastSpace()
    {
        for (;;) {
            const int c = Get();
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                return c;
        }
    }

    void SkipByteOrderMark()
    {
        if (Pos == Chunk.size() && !Fill())
            return;
        if (Chunk.mid(Pos, 3) == QByteArray("\xEF\xBB\xBF"))
            Pos += 3;
    }

    // A string whose opening quote was read. Its raw text with both quotes goes into text (when
    // given) while it is at most limit bytes long; a longer one leaves text empty. False when the
    // file ends inside it.
    bool String(QByteArray* text, int limit)
    {
        bool keep = text != nullptr;
        if (keep)
            *text = QByteArray(1, '"');
        bool escaped = false;
        const char* data = nullptr;
        int size = 0;
        while (Available(&data, &size)) {
            const int i = StringEnd(data, Pos, size, &escaped);
            const bool closed = i < size;
            const int end = closed ? i + 1 : size;
            if (keep && text->size() + (end - Pos) > limit) {
                keep = false;
                text->clear();
            }
            if (keep)
                text->append(data + Pos, end - Pos);
            Pos = end;
            if (closed)
                return true;
        }
        return false;
    }

    // A value whose first byte was read: a string or a scalar goes into text as its raw token
    // (empty when too long), an object or an array is skipped. False where the structure breaks.
    bool Value(int first, QByteArray* text)
    {
        text->clear();
        if (first == '"')
            return String(text, MaxCaptionValue);
        if (first == '{' || first == '[')
            return SkipContainer();
        if (IsDelimiter(first))
            return false;
        text->append(char(first));
        for (;;) {
            const int c = Get();
            if (IsDelimiter(c)) {
                if (c >= 0)
                    --Pos; // the delimiter belongs to the enclosing object
                return true;
            }
            if (text->size() < MaxScalarLength)
                text->append(char(c));
        }
    }

    bool SkipValue(int first)
    {
        if (first == '"')
            return String(nullptr, 0);
        QByteArray scalar;
        return Value(first, &scalar);
    }

    // The members of an object whose "{" was read: visit (key, first byte of the value) consumes
    // each value. False where the structure breaks.
    template <typename Visit> bool Members(Visit visit)
    {
        int c = GetPastSpace();
        if (c == '}')
            return true;
        for (;;) {
            QByteArray key;
            if (c != '"' || !String(&key, MaxKeyLength + 2) || GetPastSpace() != ':')
                return false;
            if (!visit(KeyName(key), GetPastSpace()))
                return false;
            c = GetPastSpace();
            if (c == '}')
                return true;
            if (c != ',')
                return false;
            c = GetPastSpace();
        }
    }

private:
    // The current chunk, read on when it is used up; false at the end of what may be read.
    bool Available(const char** data, int* size)
    {
        if (Pos == Chunk.size() && !Fill())
            return false;
        *data = Chunk.constData();
        *size = int(Chunk.size());
        return true;
    }

    bool Fill()
    {
        if (Read >= MaxMeasurementFileSize)
            return false;
        Chunk = File->read(qMin(ChunkSize, MaxMeasurementFileSize - Read));
        Pos = 0;
        Read += Chunk.size();
        return !Chunk.isEmpty();
    }

    bool SkipContainer()
    {
        // The bytes that matter outside strings; everything else is passed over.
        static const std::array<bool, 256> structural = [] {
            std::array<bool, 256> table{};
            for (const char c : {'"', '{', '}', '[', ']'})
                table[uchar(c)] = true;
            return table;
        }();
        int depth = 1;
        bool inString = false;
        bool escaped = false;
        const char* data = nullptr;
        int size = 0;
        while (Available(&data, &size)) {
            int i = Pos;
            while (i < size) {
                if (inString) {
                    i = StringEnd(data, i, size, &escaped);
                    if (i < size) {
                        inString = false;
                        ++i;
                    }
                    continue;
                }
                const uchar c = uchar(data[i++]);
                if (!structural[c])
                    continue;
                if (c == '"') {
                    inString = true;
                } else if (c == '{' || c == '[') {
                    ++depth;
                } else if (--depth == 0) {
                    Pos = i;
                    return true;
                }
            }
            Pos = size;
        }
        return false;
    }

    // A key as the JSON reader names it; the raw token (empty when too long) is only decoded
    // when it holds an escape.
    static QByteArray KeyName(const QByteArray& token)
    {
        if (token.size() < 2)
            return QByteArray();
        if (!token.contains('\\'))
            return token.mid(1, token.size() - 2);
        return Decode(token).toString().toUtf8();
    }

    QIODevice* File;
    QByteArray Chunk;
    int Pos = 0;
    qint64 Read = 0;
};
} // namespace

TMeasurementCaption ReadMeasurementCaption(QIODevice* file)
{
    TMeasurementCaption caption;
    TCaptionScanner scan(file);
    scan.SkipByteOrderMark();
    if (scan.GetPastSpace() != '{')
        return caption;
    // As in a parsed object, a key given twice counts with its last value.
    QJsonValue comment;
    QJsonValue methodId;
    QByteArray token;
    scan.Members([&](const QByteArray& key, int first) {
        if (key == "Comment") {
            const bool done = scan.Value(first, &token);
            comment = Decode(token);
            return done;
        }
        if (key == "RESULTS") {
            caption.HasResults = false;
            methodId = QJsonValue();
            if (first != '{')
                return scan.SkipValue(first);
            // Counts only when whole: a parsed file that breaks there has no results either.
            caption.HasResults = scan.Members([&](const QByteArray& inner, int innerFirst) {
                if (inner != "METHODID")
                    return scan.SkipValue(innerFirst);
                const bool done = scan.Value(innerFirst, &token);
                methodId = Decode(token);
                return done;
            });
            return caption.HasResults;
        }
        return scan.SkipValue(first);
    });
    caption.Comment = comment.isString() ? comment.toString() : QString();
    caption.MethodId = caption.HasResults && methodId.isDouble() ? methodId.toInt() : 0;
    return caption;
}
