#pragma once
// The fit of a window's widgets, shared by the window tests: a caption or
// field cut by its widget's size, widgets lying over each other, buttons
// that touch, a scroll area that needs to scroll sideways.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QWidget>

#include <algorithm>

namespace morvane::test {

// Widgets on the current page that the user sees: none is smaller than it
// needs (a cut caption or field), none lies over a sibling, and no scroll
// area needs to scroll sideways.
inline void ExpectNothingClippedOrOverlapping(QWidget* window, QWidget* page) {
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w->objectName().startsWith(QLatin1String("qt_"))) continue;
        auto* label = qobject_cast<QLabel*>(w);
        if (label && label->wordWrap()) continue;
        if (label || qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
            qobject_cast<QSpinBox*>(w)) {
            if (qobject_cast<QLineEdit*>(w) && qobject_cast<QAbstractSpinBox*>(w->parentWidget())) continue;
            if (qobject_cast<QLineEdit*>(w) && qobject_cast<QComboBox*>(w->parentWidget())) continue;
            // A push button needs room for its caption, not the style's
            // minimum width of a button.
            auto* push = qobject_cast<QPushButton*>(w);
            QSize need = w->minimumSizeHint();
            if (push) {
                const QString firstLine = push->text().remove(QLatin1Char('&')).section(QLatin1Char('\n'), 0, 0);
                need = QSize(push->fontMetrics().horizontalAdvance(firstLine) + 8, push->fontMetrics().height() + 4);
            }
            EXPECT_GE(w->width(), need.width()) << w->objectName().toStdString() << " is cut";
            EXPECT_GE(w->height(), need.height()) << w->objectName().toStdString() << " is cut";
        }
        if (auto* area = qobject_cast<QScrollArea*>(w); area && area->widget()) {
            EXPECT_LE(area->widget()->minimumSizeHint().width(), area->viewport()->width()) << "sideways scrolling";
        }
        // Siblings in the pages' own containers.
        QWidget* parent = w->parentWidget();
        if (!parent || (parent->metaObject() != &QWidget::staticMetaObject && !qobject_cast<QGroupBox*>(parent)))
            continue;
        for (QObject* o : parent->children()) {
            auto* other = qobject_cast<QWidget*>(o);
            if (!other || other == w || !other->isVisibleTo(window) || other->isWindow()) continue;
            if (other < w) continue;  // each pair once
            EXPECT_FALSE(w->geometry().intersects(other->geometry()))
                << w->objectName().toStdString() << " lies over " << other->objectName().toStdString();
            // Buttons side by side or one above the other keep apart.
            auto* a = qobject_cast<QPushButton*>(w);
            auto* b = qobject_cast<QPushButton*>(other);
            if (a && b && !a->isFlat() && !b->isFlat()) {
                const QRect ra = a->geometry(), rb = b->geometry();
                const int gapX = std::max(rb.left() - ra.right(), ra.left() - rb.right()) - 1;
                const int gapY = std::max(rb.top() - ra.bottom(), ra.top() - rb.bottom()) - 1;
                EXPECT_GE(std::max(gapX, gapY), 4) << a->objectName().toStdString() << " touches "
                                                    << b->objectName().toStdString();
            }
        }
    }
}

}  // namespace morvane::test
