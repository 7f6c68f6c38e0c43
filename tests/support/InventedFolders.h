#pragma once
// Folders that exist only in a stand-in's listings, so that no disk has to
// hold tens of thousands of them: `folders` empty subfolders more in the
// folder shown as `top`. Each is opened as a handle of its parent and lists
// empty; their identities lie far from any real inode.

#include "platform/Platform.h"

#include <QString>
#include <functional>
#include <unistd.h>

template <class Base>
class InventedFolders : public Base {
  public:
    static constexpr quint64 kInvented = quint64(1) << 60;

    QString top;
    qint64 folders = 0;

    static bool Invented(const platform::Entry& e) { return e.id.ino >= kInvented; }

    bool listHeldFolder(const platform::HeldFolder& folder, const QString& shownPath, platform::Listing& out,
                        int& error, const std::function<void()>& progress = {}) override {
        if (folder.id.ino >= kInvented) {
            out = platform::Listing();
            return true;
        }
        if (!Base::listHeldFolder(folder, shownPath, out, error, progress)) return false;
        if (shownPath != top) return true;
        AdjustTop(out);
        out.folders.reserve(out.folders.size() + folders);
        for (qint64 i = 0; i < folders; ++i) {
            platform::Entry e;
            e.name = QStringLiteral("e%1").arg(i);
            e.native = e.name.toLatin1();
            e.id = {folder.id.dev, kInvented + quint64(i), true};
            out.folders << e;
        }
        return true;
    }
    bool openSubfolder(const platform::HeldFolder& parent, const platform::Entry& sub, platform::HeldFolder& out,
                       int& error) override {
        if (!Invented(sub)) return Base::openSubfolder(parent, sub, out, error);
        out.fd = ::dup(parent.fd);
        out.id = sub.id;
        out.mount = parent.mount;
        return out.fd >= 0;
    }

  protected:
    // The real listing of `top`, before the invented folders join it.
    virtual void AdjustTop(platform::Listing& listing) { Q_UNUSED(listing); }
};
