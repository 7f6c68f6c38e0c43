#pragma once
// What a user sees of a window, checked from the widgets' geometry and the
// fonts' metrics: no two visible labels (or a label and another control)
// lie over each other, every caption fits its control, nothing runs past
// the window's edge, and the window is wide enough for its title. Used by
// the layout tests and by the gallery under a window manager.

#include "support/FormUi.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTreeView>
#include <QWidget>

namespace layout {

inline QString Name(const QWidget* w) {
    const QString n = w->objectName();
    QString text;
    if (auto* l = qobject_cast<const QLabel*>(w)) text = l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) text = b->text();
    text = text.left(30).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return (n.isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : n) +
           (text.isEmpty() ? QString() : QStringLiteral(" \"") + text + QLatin1Char('"'));
}

inline bool Shown(const QWidget* w, const QWidget* window) {
    return w->isVisibleTo(window) && w->width() > 0 && w->height() > 0;
}

// A label that shows something: an empty caption leaves no visible box.
inline bool ShowsText(const QLabel* l) { return !l->text().trimmed().isEmpty() || !l->pixmap().isNull(); }

inline QRect InWindow(const QWidget* w, const QWidget* window) {
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

// The controls whose faces the user reads, of this window only (not of a
// dialog parented to it, nor the parts inside a composite control).
inline QList<QWidget*> Faces(QWidget* window) {
    QList<QWidget*> out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window || !Shown(w, window)) continue;
        // Parts of a composite control (a text box's scroll bars, a combo's
        // list) are the composite's business.
        bool inside = false;
        for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
            if (qobject_cast<QAbstractScrollArea*>(p) || qobject_cast<QComboBox*>(p)) inside = true;
        if (inside) continue;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (ShowsText(l)) out << w;
        } else if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                   qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractScrollArea*>(w)) {
            out << w;
        }
    }
    return out;
}

inline bool Related(const QWidget* a, const QWidget* b) { return a->isAncestorOf(b) || b->isAncestorOf(a); }

// The faults of a window as sentences; empty when it is tidy.
inline QStringList Faults(QWidget* window) {
    QStringList faults;
    const QString where = window->objectName().isEmpty() ? window->windowTitle() : window->objectName();
    const QList<QWidget*> faces = Faces(window);
    const QRect inside = window->rect();
    for (qsizetype i = 0; i < faces.size(); ++i) {
        QWidget* a = faces[i];
        const QRect ra = InWindow(a, window);
        if (!inside.contains(ra))
            faults << where + QStringLiteral(": ") + Name(a) + QStringLiteral(" runs past the window's edge");
        auto* la = qobject_cast<QLabel*>(a);
        for (qsizetype j = i + 1; j < faces.size(); ++j) {
            QWidget* b = faces[j];
            auto* lb = qobject_cast<QLabel*>(b);
            // Labels against every face; other controls of a dialog are laid
            // out by their own layouts.
            if ((!la && !lb) || Related(a, b)) continue;
            if (ra.intersects(InWindow(b, window)))
                faults << where + QStringLiteral(": ") + Name(a) + QStringLiteral(" overlaps ") + Name(b);
        }
        if (la) {
            const int frame = 2 * (la->frameWidth() + la->margin() + la->indent() * 0);
            if (la->wordWrap()) {
                if (la->heightForWidth(la->width()) > la->height())
                    faults << where + QStringLiteral(": ") + Name(a) + QStringLiteral(" is cut at the bottom");
            } else {
                const QSize need = la->fontMetrics().size(0, la->text()) + QSize(frame, frame);
                if (need.width() > la->width() + 1 || need.height() > la->height() + 1)
                    faults << where + QStringLiteral(": ") + Name(a) +
                                  QStringLiteral(" is cut (%1x%2 shown of %3x%4)")
                                      .arg(la->width())
                                      .arg(la->height())
                                      .arg(need.width())
                                      .arg(need.height());
            }
        } else if (auto* b = qobject_cast<QAbstractButton*>(a)) {
            QString text = b->text();
            text.remove(QLatin1Char('&'));
            int need = b->fontMetrics().horizontalAdvance(text);
            if (qobject_cast<QPushButton*>(b)) need += 8;
            else need = b->sizeHint().width() - 2; // indicator, spacing and text
            if (!text.isEmpty() && need > b->width())
                faults << where + QStringLiteral(": ") + Name(a) +
                              QStringLiteral(" is cut (%1 shown of %2)").arg(b->width()).arg(need);
        }
    }
    if (window->isWindow() && !window->windowTitle().isEmpty() && TitleWidth(window) > window->width())
        faults << where + QStringLiteral(": the title \"") + window->windowTitle() +
                      QStringLiteral("\" needs %1 pixels, the window is %2").arg(TitleWidth(window)).arg(window->width());
    if (window->isWindow() && !AvailableScreen(window).contains(window->geometry()))
        faults << where + QStringLiteral(": runs off the screen");
    return faults;
}

// The file chooser: its side bar and the headings of its list show their
// captions whole.
inline QStringList ChooserFaults(QWidget* chooser) {
    QStringList faults;
    if (auto* bar = chooser->findChild<QListView*>(QStringLiteral("sidebar")); bar && bar->isVisible() && bar->model()) {
        const int room = bar->viewport()->width();
        for (int row = 0; row < bar->model()->rowCount(); ++row) {
            const QModelIndex index = bar->model()->index(row, 0);
            const int need = bar->visualRect(index).left() + bar->iconSize().width() + 10 +
                             bar->fontMetrics().horizontalAdvance(index.data().toString());
            if (need > room)
                faults << QStringLiteral("chooser: side bar cuts \"%1\" (%2 of %3)")
                              .arg(index.data().toString())
                              .arg(room)
                              .arg(need);
        }
    }
    for (QTreeView* tree : chooser->findChildren<QTreeView*>()) {
        if (!tree->isVisible()) continue;
        QHeaderView* header = tree->header();
        for (int s = 0; s < header->count(); ++s) {
            if (header->isSectionHidden(s)) continue;
            const QString caption = tree->model()->headerData(s, Qt::Horizontal).toString();
            const int need = header->fontMetrics().horizontalAdvance(caption) + 16;
            if (need > header->sectionSize(s))
                faults << QStringLiteral("chooser: heading \"%1\" is cut (%2 of %3)")
                              .arg(caption)
                              .arg(header->sectionSize(s))
                              .arg(need);
        }
    }
    return faults;
}

} // namespace layout
