/*
 * Proves an overwrite by reading the held file's ranges back through a separate read handle. Each
 * range is read in chunks of up to 8 MiB into a 4096-aligned buffer. Each chunk is compared with
 * the written block, repeated end to end from file offset 0. The first short read or differing
 * byte stops every range that follows, and the handle is closed on every return once it has been
 * opened.
 */
#include "purge/ReadBack.h"

#include "support/Seams.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace FilePurge {

namespace {

// Large reads keep the read-back close to the device's speed; aligned for
// reads that go past the cache.
constexpr qint64 kReadBytes = qint64(8) << 20;
constexpr size_t kAlignment = 4096;

struct FreeAligned {
    void operator()(char* p) const { std::free(p); }
};

} // namespace

qint16 VerifyOverwrite(const platform::HeldFile& file, const Ranges& ranges, const QByteArray& block) {
    const qint64 period = block.size();
    // An empty block, or one whose size does not divide 8 MiB, is refused as unreadable. For
    // example, a 4096-byte block passes and a 3000-byte block does not.
    if (period <= 0 || kReadBytes % period != 0) return PurgeUnreadable;
    platform::Platform& os = platform::current();
    const int handle = os.openHeldForReading(file);
    if (handle < 0) return PurgeUnreadable;
    // aligned_alloc needs a size that is a multiple of the alignment; 8 MiB is 2048 × 4096.
    // FreeAligned returns the buffer with std::free.
    std::unique_ptr<char, FreeAligned> buffer(static_cast<char*>(std::aligned_alloc(kAlignment, size_t(kReadBytes))));
    if (!buffer) {
        os.closeFile(handle);
        return PurgeUnreadable;
    }
    qint16 status = PurgeOk;
    for (const auto& range : ranges) {
        for (qint64 offset = range.first; offset < range.second && status == PurgeOk; offset += kReadBytes) {
            DoEventsThrottled();
            const qint64 n = std::min(kReadBytes, range.second - offset);
            // A short read counts as unreadable, not as a mismatch.
            if (os.readAt(handle, offset, buffer.get(), n) != n) {
                status = PurgeUnreadable;
                break;
            }
            // The ranges start at whole blocks, so the block lines up with every piece.
            const qint64 shift = offset % period;
            for (qint64 at = 0; at < n && status == PurgeOk;) {
                // Each comparison runs only up to the end of the current block period. For
                // example, with period 4096 and shift 0, at 100 compares 3996 bytes against the
                // block from byte 100, then starts again at block byte 0.
                const qint64 within = (shift + at) % period;
                const qint64 len = std::min(period - within, n - at);
                if (std::memcmp(buffer.get() + at, block.constData() + within, size_t(len)) != 0) status = PurgeNotVerified;
                at += len;
            }
        }
        // This ends the outer loop over ranges, so the first failure is the result.
        if (status != PurgeOk) break;
    }
    os.closeFile(handle);
    return status;
}

} // namespace FilePurge
