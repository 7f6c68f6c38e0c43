#pragma once
// The proof of an overwrite: after its flush, the file's cached pages are
// dropped and what the device holds is read back once and compared with
// the block that was written.

#include "purge/FilePurge.h"

namespace FilePurge {

// 0 when every byte of the ranges reads back as the block laid end to end
// from offset 0; PurgeNotVerified when a byte differs, PurgeUnreadable when
// the file cannot be read back (or is no longer the held file).
qint16 VerifyOverwrite(const platform::HeldFile& file, const Ranges& ranges, const QByteArray& block);

} // namespace FilePurge
