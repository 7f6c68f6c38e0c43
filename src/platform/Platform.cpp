/*
 * Holds the parts of Platform that need no operating system: choosing the instance in use, turning
 * a name's bytes into a QString and back, the same for setup-file text, the path-based flush and
 * length steps, and writeRepeated. current() returns a test-installed instance when one is set,
 * else a POSIX instance that is built and given its drive map on first use. decodeName and
 * encodeName are inverses. Bytes that are not UTF-8 travel as U+DC80..U+DCFF, and characters a
 * Windows path cannot hold travel as U+F000 plus their code. shownName turns both kinds back into
 * something a user can read.
 */
#include "platform/Platform.h"

#include "platform/PosixPlatform.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace platform {

namespace {

// The default instance, owned here until the program ends; only current() creates it.
std::unique_ptr<Platform>& defaultInstance() {
    static std::unique_ptr<Platform> instance;
    return instance;
}

// Not owned; while non-null it wins over the default instance.
Platform*& installedInstance() {
    static Platform* instance = nullptr;
    return instance;
}

// A continuation byte has the form 10xxxxxx.
bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not one.
// Strict: no overlong forms, no encoded surrogates, nothing above U+10FFFF.
int validSequence(const unsigned char* s, qsizetype i, qsizetype n, char32_t& cp) {
    const unsigned char b = s[i];
    int len = 0;
    // lo and hi bound the second byte only. E0 rejects overlong 3-byte forms, ED rejects
    // U+D800..U+DFFF, F0 rejects overlong 4-byte forms, and F4 rejects anything above U+10FFFF.
    // For example, ED A0 80 would be U+D800, but A0 is above hi (9F), so it gives 0.
    unsigned char lo = 0x80, hi = 0xBF;
    // C0 and C1 could only start overlong forms; they, lone continuation bytes (80..BF) and F5..FF
    // fall to the final branch and give 0.
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        cp = b & 0x0F;
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        cp = b & 0x07;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the buffer gives 0, so the caller escapes only its lead
    // byte.
    if (i + len > n) return 0;
    if (s[i + 1] < lo || s[i + 1] > hi) return 0;
    for (int k = 1; k < len; ++k) {
        if (!isContinuation(s[i + k])) return 0;
        cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    return len;
}

// Expects cp up to U+10FFFF. Example: U+00E9 is below 0x800, giving 0xC0|3 = C3 and 0x80|0x29 =
// A9.
void appendUtf8(QByteArray& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Characters a Windows path cannot hold; names carry them moved to U+F000 + code.
bool isUnshowable(char32_t c) {
    // Code 0 is not moved.
    return (c >= 1 && c < 0x20) || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
           c == '>' || c == '|';
}
// The carriers are U+F001..U+F07C; a character in that range counts as a carrier only when its low
// part is an unshowable code.
constexpr char32_t kPrivateBase = 0xF000;

} // namespace

Platform& current() {
    if (Platform* p = installedInstance()) return *p;
    auto& def = defaultInstance();
    if (!def) {
        def = std::make_unique<PosixPlatform>();
        def->loadDefaultDriveMap();
    }
    return *def;
}

void install(Platform* instance) { installedInstance() = instance; }

QDateTime Platform::localTime(qint64 sec, qint32 nsec) {
    // Precision is cut to milliseconds: sec=1, nsec=999999999 gives 1999 ms.
    return QDateTime::fromMSecsSinceEpoch(sec * 1000 + nsec / 1000000, Qt::LocalTime);
}

// Bytes that are not valid UTF-8 become the lone surrogates U+DC80..U+DCFF
// (U+DC00 + byte), as Python's "surrogateescape" does. Valid UTF-8 never
// decodes to a lone surrogate, so such a name cannot equal another one.
QString Platform::decodeName(const QByteArray& bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    // Most names are plain ASCII: one widening copy, then the few characters
    // a Windows path cannot hold moved to their carriers.
    if (isPlainAscii(bytes)) {
        // For ASCII, fromLatin1 keeps one code unit per byte, so d[i] stands for s[i].
        QString out = QString::fromLatin1(bytes);
        QChar* d = out.data();
        for (qsizetype i = 0; i < n; ++i)
            if (isUnshowable(s[i])) d[i] = QChar(ushort(kPrivateBase + s[i]));
        return out;
    }
    QString out;
    out.reserve(n);
    for (qsizetype i = 0; i < n;) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            // ASCII bytes in a mixed name get the same mapping as on the fast path.
            out += isUnshowable(b) ? QChar(ushort(kPrivateBase + b)) : QChar(b);
            ++i;
            continue;
        }
        char32_t cp = 0;
        const int len = validSequence(s, i, n, cp);
        // A name that really holds one of the carrier characters keeps its
        // bytes escaped, so no two names decode alike.
        if (len == 0 || (cp > kPrivateBase && cp < kPrivateBase + 0x80 && isUnshowable(cp - kPrivateBase))) {
            // An invalid byte escapes only itself and decoding restarts at the next byte: E2 28
            // becomes U+DCE2 then "(". A real carrier such as U+F02A (EF 80 AA) keeps all three
            // bytes escaped.
            const int count = len == 0 ? 1 : len;
            for (int k = 0; k < count; ++k) out += QChar(ushort(0xDC00 + s[i + k]));
            i += count;
            continue;
        }
        // Code points above the BMP become a surrogate pair.
        if (cp >= 0x10000) {
            out += QChar(QChar::highSurrogate(cp));
            out += QChar(QChar::lowSurrogate(cp));
        } else {
            out += QChar(ushort(cp));
        }
        i += len;
    }
    return out;
}

// An empty array counts as plain ASCII.
bool Platform::isPlainAscii(const QByteArray& bytes) {
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

QByteArray Platform::encodeName(const QString& name) {
    QByteArray out;
    out.reserve(name.size());
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        const ushort c = name.at(i).unicode();
        // Pairs are tested first, so a low half in DC80..DCFF after a high surrogate is read as
        // part of the pair, not as an escaped byte.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(name.at(i + 1).unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(c, name.at(i + 1).unicode()));
            ++i;
        } else if (c >= 0xDC80 && c <= 0xDCFF) {
            out += char(c - 0xDC00); // an escaped byte goes back as it was
        } else if (c > kPrivateBase && c < kPrivateBase + 0x80 && isUnshowable(c - kPrivateBase)) {
            // A carrier goes back to its byte: U+F03A becomes ':'.
            out += char(c - kPrivateBase);
        } else if (QChar::isSurrogate(c)) {
            appendUtf8(out, 0xFFFD); // cannot come from a decoded name
        } else {
            appendUtf8(out, c);
        }
    }
    return out;
}

// Unlike decodeName, no characters are moved to carriers; only invalid bytes are escaped, one at a
// time.
QString Platform::decodeText(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        char32_t cp = 0;
        const int len = s[i] < 0x80 ? 1 : validSequence(s, i, n, cp);
        if (s[i] < 0x80) {
            out += QChar(s[i]);
        } else if (len == 0) {
            out += QChar(ushort(0xDC00 + s[i]));
        } else if (cp >= 0x10000) {
            out += QChar(QChar::highSurrogate(cp));
            out += QChar(QChar::lowSurrogate(cp));
        } else {
            out += QChar(ushort(cp));
        }
        i += len == 0 ? 1 : len;
    }
    return out;
}

// Mirrors encodeName without the carrier step, so U+F001..U+F07C are written as 3-byte UTF-8.
QByteArray Platform::encodeText(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const ushort c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(c, text.at(i + 1).unicode()));
            ++i;
        } else if (c >= 0xDC80 && c <= 0xDCFF) {
            out += char(c - 0xDC00);
        } else if (QChar::isSurrogate(c)) {
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, c);
        }
    }
    return out;
}

bool Platform::flushFile(const QString& path) {
    HeldFile file;
    int error = 0;
    // The error from holdFile is dropped; the caller sees only false.
    if (!holdFile(path, file, error)) return false;
    const bool ok = flushHeld(file);
    releaseFile(file);
    return ok;
}

bool Platform::setFileLength(const QString& path, qint64 length) {
    HeldFile file;
    int error = 0;
    // A negative length is refused before anything is held.
    if (length < 0 || !holdFile(path, file, error)) return false;
    const bool ok = setHeldLength(file, length);
    releaseFile(file);
    return ok;
}

QString Platform::shownName(const QString& name) {
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const ushort u = name.at(i).unicode();
        // A carrier is shown as its real character: U+F03F shows as '?'.
        if (u > kPrivateBase && u < kPrivateBase + 0x80 && isUnshowable(u - kPrivateBase)) {
            out += QChar(ushort(u - kPrivateBase));
        } else if (u >= 0xDC80 && u <= 0xDCFF && !(i > 0 && name.at(i - 1).isHighSurrogate())) {
            // A byte that is not UTF-8 is shown as what it is, never as a
            // "?" that a real character could be.
            out += QStringLiteral("\\x") + QString::number(u - 0xDC00, 16).toUpper();
        } else {
            // Everything else is copied as it stands, including a DC80..DCFF unit that follows a
            // high surrogate (the low half of a pair).
            out += name.at(i);
        }
    }
    return out;
}

qint64 Platform::writeRepeated(int handle, qint64 offset, const char* block, qint64 blockLen, qint64 len) {
    // Bad arguments return -EINVAL without writing.
    if (handle < 0 || offset < 0 || len < 0 || !block || blockLen <= 0) return -EINVAL;
    constexpr qint64 kBuffer = qint64(1) << 20;
    // Whole blocks up to 1 MiB, at least one. With blockLen 3000 and len 1 MiB, span is 349×3000 =
    // 1047000, so each full write ends on a block boundary and the pattern runs on unbroken.
    const qint64 span = std::max(blockLen, std::min(len, kBuffer) / blockLen * blockLen);
    // Kept between calls; the copies double what is already there.
    static std::vector<char> buffer;
    // When len is below span, the buffer is len bytes; when len is 0 it is empty and nothing is
    // written.
    buffer.resize(static_cast<size_t>(std::min(len, span)));
    const size_t first = std::min(buffer.size(), static_cast<size_t>(blockLen));
    std::memcpy(buffer.data(), block, first);
    // Each pass copies what is filled so far, so 4096 bytes grow to 1 MiB in 8 passes.
    for (size_t filled = first; filled < buffer.size();) {
        const size_t n = std::min(filled, buffer.size() - filled);
        std::memcpy(buffer.data() + filled, buffer.data(), n);
        filled += n;
    }
    qint64 done = 0;
    // A negative result is returned as it is, even after earlier writes succeeded; a short write
    // ends the loop with the count so far.
    while (done < len) {
        const qint64 n = std::min(len - done, qint64(buffer.size()));
        const qint64 w = writeAt(handle, offset + done, buffer.data(), n);
        if (w < 0) return w;
        done += w;
        if (w < n) break;
    }
    return done;
}

} // namespace platform
