/*
 * Gives every translatable text of a window (captions, list items, tabs, headings, placeholders,
 * tooltips, chart titles, read-only memos, menu actions) one visitor, Walk, which stores each
 * element's first-seen text as a dynamic property and hands the caller a context, that design
 * text, the current text and a setter. WindowTexts and CatalogueTemplate use the visitor only to
 * collect entries, while ApplyCatalogue uses the setters and remembers in the window's
 * "morvaneShown" property what it wrote, so a later switch can tell its own texts from values the
 * program wrote. ApplyLanguage then stores the language code on the window, sends it a custom
 * event and regrows it. The Shown and WindowText functions let texts the program writes later
 * follow that stored code.
 */
#include "gui/host/language_ui.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMainWindow>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QVariant>
#include <QWidget>
#include <QAbstractAxis>
#include <QAbstractSeries>
#include <QChart>
#include <QChartView>

#include <functional>
#include <set>

#include "app/log_table.h"
#include "app/log_windows.h"
#include "app/wifi_controller.h"
#include "foundation/catalogue.h"
#include "foundation/language.h"
#include "gui/host/qt_text.h"

namespace morvane {

namespace {

// Property keys kept on the elements: kDesign holds the first-seen caption or list, kNoCatalogue
// marks elements that Walk and the Shown functions pass over, and the last two hold the first-seen
// placeholder and tooltip.
constexpr const char* kDesign = "morvaneDesign";
constexpr const char* kNoCatalogue = "morvaneNoCatalogue";
constexpr const char* kDesignPlaceholder = "morvaneDesignPlaceholder";
constexpr const char* kDesignToolTip = "morvaneDesignToolTip";

// Every text passes this gate: one made only of digits, blanks or punctuation ("48", "--"), or an
// empty one, is never named, visited or translated.
bool HasLetter(const QString& s) {
    for (const QChar c : s)
        if (c.isLetter()) return true;
    return false;
}

// An unset property converts to false, so only elements whose property was set to true are
// skipped.
bool Skipped(const QObject* o) { return o->property(kNoCatalogue).toBool(); }

// The design text of one element: the text it has the first time it is
// visited.
QString Design(QObject* o, const char* key, const QString& now) {
    // Once stored, the property wins over `now`, so a later call returns the first text even after
    // a language replaced it; a switch from any language therefore starts again from the design
    // text. An element first seen with an empty text keeps that empty design.
    const QVariant v = o->property(key);
    if (v.isValid()) return v.toString();
    o->setProperty(key, now);
    return now;
}

// The list form of Design, under the same kDesign key: a combo box's items or a table's column
// headings as they were on the first visit.
QStringList DesignList(QObject* o, const QStringList& now) {
    const QVariant v = o->property(kDesign);
    if (v.isValid()) return v.toStringList();
    o->setProperty(kDesign, now);
    return now;
}

// Calls visit(context, design, kind, current, set) for every translatable text
// of the window; current is the text the element shows now, set writes a new
// text into it.
using Visit = std::function<void(const std::string& context, const QString& design, const char* kind,
                                 const QString& current, const std::function<void(const QString&)>& set)>;

// The design text of a label, button or group title; empty for other widgets.
QString ElementDesign(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return Design(b, kDesign, b->text());
    if (auto* l = qobject_cast<QLabel*>(w)) return Design(l, kDesign, l->text());
    if (auto* g = qobject_cast<QGroupBox*>(w)) return Design(g, kDesign, g->title());
    return {};
}

// A label, button or group title the window's builder left without a name
// (headings, field captions of repeated rows) is named after its nearest
// named container and its design text: "BE1inv/Alaphelyzetben zárt", or the
// text alone when the window is the nearest; a repeat gets "~2", "~3", ...
// in widget order. The names are given once, so they stay the element's
// context in the catalogues.
void NameTextElements(QWidget* window) {
    // The taken set holds every name under the window, nested windows included, so a generated
    // name never repeats one already in use.
    const QList<QWidget*> widgets = window->findChildren<QWidget*>();
    std::set<QString> taken;
    for (QWidget* w : widgets)
        if (!w->objectName().isEmpty()) taken.insert(w->objectName());
    for (QWidget* w : widgets) {
        // Only unnamed elements of this window itself get a name; those of a nested top-level
        // widget are left to that window's own walk, and already-named elements are skipped, so
        // names given on the first walk persist.
        if (!w->objectName().isEmpty() || Skipped(w) || w->window() != window) continue;
        // simplified() folds line breaks and runs of blanks into single blanks, so a two-line
        // caption "A\nB" is named "A B".
        const QString design = ElementDesign(w).simplified();
        if (!HasLetter(design)) continue;
        QWidget* up = w->parentWidget();
        // Containers the toolkit names itself ("qt_scrollarea_viewport") do
        // not count.
        while (up && up != window && (up->objectName().isEmpty() || up->objectName().startsWith(QLatin1String("qt_"))))
            up = up->parentWidget();
        // A label "Alaphelyzetben zárt" inside a group named "BE1inv" becomes
        // "BE1inv/Alaphelyzetben zárt"; the same label placed directly on the window becomes
        // "Alaphelyzetben zárt".
        const QString base = (up && up != window ? up->objectName() + QLatin1Char('/') : QString()) + design;
        QString name = base;
        // The first element keeps the bare base; since each new name joins the taken set, the
        // second gets "base~2", the third "base~3".
        for (int n = 2; taken.count(name); ++n) name = base + QLatin1Char('~') + QString::number(n);
        taken.insert(name);
        w->setObjectName(name);
    }
}

// Naming comes first because the loop below skips every unnamed widget; each element's context is
// "<window>|<element>".
void Walk(QWidget* window, const Visit& visit) {
    NameTextElements(window);
    const std::string win = S(window->objectName());
    auto ctx = [&win](const QString& element) { return win + "|" + S(element); };

    // The title keeps its own design key, and its context ends in an empty element part,
    // "<window>|", the same form ShownText builds for a title.
    const QString title = Design(window, "morvaneDesignTitle", window->windowTitle());
    if (HasLetter(title)) visit(win + "|", title, "title", window->windowTitle(), [window](const QString& t) { window->setWindowTitle(t); });

    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->objectName().isEmpty() || Skipped(w) || w->window() != window) continue;
        const QString name = w->objectName();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            const QString d = Design(b, kDesign, b->text());
            if (HasLetter(d))
                visit(ctx(name), d, "button", b->text(), [b](const QString& t) {
                    // A tooltip equal to the caption is rewritten with it, so the two stay alike
                    // in the new language; the tooltip step below skips such a tooltip for the
                    // same reason.
                    if (!b->toolTip().isEmpty() && b->toolTip() == b->text()) b->setToolTip(t);
                    b->setText(t);
                });
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            const QString d = Design(l, kDesign, l->text());
            if (HasLetter(d)) visit(ctx(name), d, "label", l->text(), [l](const QString& t) { l->setText(t); });
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            const QString d = Design(g, kDesign, g->title());
            if (HasLetter(d)) visit(ctx(name), d, "group", g->title(), [g](const QString& t) { g->setTitle(t); });
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            const QString hint = Design(c, kDesignPlaceholder, c->placeholderText());
            if (HasLetter(hint))
                visit(ctx(name) + "#placeholder", hint, "placeholder", c->placeholderText(),
                      [c](const QString& t) { c->setPlaceholderText(t); });
            QStringList now;
            for (int i = 0; i < c->count(); ++i) now << c->itemText(i);
            // Item i is visited against the first-seen list; once the program has shortened the
            // list, a missing item shows as empty and its setter does nothing.
            const QStringList d = DesignList(c, now);
            for (int i = 0; i < d.size(); ++i)
                if (HasLetter(d[i]))
                    visit(ctx(name) + "#" + std::to_string(i), d[i], "item", i < c->count() ? c->itemText(i) : QString(),
                          [c, i](const QString& t) {
                        if (i < c->count()) c->setItemText(i, t);
                    });
        } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                QWidget* page = tabs->widget(i);
                // The design is stored on the page widget, and the context uses the page's name
                // when it has one, else "<window>|<tabs>#<i>".
                const QString d = Design(page, "morvaneDesignTab", tabs->tabText(i));
                const std::string context = page->objectName().isEmpty()
                                                ? ctx(name) + "#" + std::to_string(i)
                                                : ctx(page->objectName());
                if (HasLetter(d))
                    visit(context, d, "tab", tabs->tabText(tabs->indexOf(page)), [tabs, page](const QString& t) {
                        // The page is looked up again at write time, so a tab moved since the walk
                        // still gets its text and a removed one (index -1) is left alone.
                        const int at = tabs->indexOf(page);
                        if (at >= 0) tabs->setTabText(at, t);
                    });
            }
        } else if (auto* t = qobject_cast<QTableWidget*>(w)) {
            // Column headings.
            QStringList now;
            // A column without a header item counts as empty, which HasLetter skips, and its
            // setter writes nothing if the item is still missing.
            for (int i = 0; i < t->columnCount(); ++i)
                now << (t->horizontalHeaderItem(i) ? t->horizontalHeaderItem(i)->text() : QString());
            const QStringList d = DesignList(t, now);
            for (int i = 0; i < d.size(); ++i)
                if (HasLetter(d[i]))
                    visit(ctx(name) + "#" + std::to_string(i), d[i], "header", now[i], [t, i](const QString& text) {
                        if (QTableWidgetItem* h = t->horizontalHeaderItem(i)) h->setText(text);
                    });
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            const QString hint = Design(e, kDesignPlaceholder, e->placeholderText());
            if (HasLetter(hint))
                visit(ctx(name) + "#placeholder", hint, "placeholder", e->placeholderText(),
                      [e](const QString& t) { e->setPlaceholderText(t); });
        } else if (auto* view = qobject_cast<QChartView*>(w); view && view->chart()) {
            // The chart's axis titles and series names, by their own names.
            QList<QObject*> parts;
            for (QAbstractAxis* axis : view->chart()->axes()) parts << axis;
            for (QAbstractSeries* series : view->chart()->series()) parts << series;
            for (QObject* part : parts) {
                // Axes and series get contexts of their own names, not the chart view's; unnamed
                // ones are not translated.
                if (part->objectName().isEmpty()) continue;
                auto* axis = qobject_cast<QAbstractAxis*>(part);
                auto* series = qobject_cast<QAbstractSeries*>(part);
                const QString now = axis ? axis->titleText() : series->name();
                const QString d = Design(part, kDesign, now);
                if (!HasLetter(d)) continue;
                visit(ctx(part->objectName()), d, axis ? "axis" : "series", now, [axis, series](const QString& t) {
                    if (axis) axis->setTitleText(t);
                    else series->setName(t);
                });
            }
        } else if (auto* m = qobject_cast<QPlainTextEdit*>(w); m && m->isReadOnly()) {
            const QString d = Design(m, kDesign, m->toPlainText());
            if (HasLetter(d)) visit(ctx(name), d, "memo", m->toPlainText(), [m](const QString& t) { m->setPlainText(t); });
        } else if (auto* e = qobject_cast<QTextEdit*>(w); e && e->isReadOnly()) {
            const QString d = Design(e, kDesign, e->toPlainText());
            if (HasLetter(d)) visit(ctx(name), d, "memo", e->toPlainText(), [e](const QString& t) { e->setPlainText(t); });
        }
        // A tooltip of its own; one that repeats the element's caption
        // follows the caption instead.
        const QString tip = Design(w, kDesignToolTip, w->toolTip());
        if (HasLetter(tip) && tip != w->property(kDesign).toString())
            visit(ctx(name) + "#tooltip", tip, "tooltip", w->toolTip(), [w](const QString& t) { w->setToolTip(t); });
    }
    // Menus and their items: an item without a name is named after its
    // design text, as the window's controls are ("menu:<caption>").
    for (QAction* a : window->findChildren<QAction*>()) {
        // Actions are taken from the whole window, menus included; two unnamed actions with the
        // same design text receive the same "menu:" name and so share one context and one
        // translation.
        if (a->isSeparator() || Skipped(a)) continue;
        const QString d = Design(a, kDesign, a->text());
        if (!HasLetter(d)) continue;
        if (a->objectName().isEmpty()) a->setObjectName(QStringLiteral("menu:") + d);
        visit(ctx(a->objectName()), d, "menu", a->text(), [a](const QString& t) { a->setText(t); });
    }
}

}  // namespace

// Collects only context, design and kind, ignoring current text and setter; as a side effect the
// walk still names elements and stores their design texts.
std::vector<ElementText> WindowTexts(QWidget* window) {
    std::vector<ElementText> out;
    Walk(window, [&out](const std::string& context, const QString& design, const char* kind, const QString&,
                        const std::function<void(const QString&)>&) {
        out.push_back({context, S(design), kind});
    });
    return out;
}

namespace {

// Escapes quotes, backslashes, line breaks and tabs for a .po string and drops carriage returns,
// so "A\r\nB" is written as "A\nB" with the break escaped; other bytes, UTF-8 ones included, pass
// unchanged.
std::string PoQuoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': break;
        default: out += c;
        }
    }
    return out + "\"";
}

// The element kind becomes the entry's extracted comment ("#. label"); the translation is left
// empty for the translator.
void Entry(std::string& out, const std::string& comment, const std::string& context, const std::string& source) {
    out += "#. " + comment + "\n";
    out += "msgctxt " + PoQuoted(context) + "\n";
    out += "msgid " + PoQuoted(source) + "\n";
    out += "msgstr \"\"\n\n";
}

}  // namespace

namespace {

// Texts the program writes itself that no window element holds as its
// design: messages and questions, a dialog's filter, and the texts a window
// composes with a value (WindowText).
struct ProgramText {
    const char* context;
    const char* design;
};
// Each context has the "<name>|<key>" form that WindowText builds from a window's name and key.
const ProgramText kProgramTexts[] = {
    {"TQ7Form9|HardwareCaption", "Hardver:"},
    {"TQ7Form9|FormatEvent", "Format Event"},
    {"TQ7Form9|DownloadOld", "Download OLD firmware!"},
    {"TQ7Form9|EraseEvent", "Erase Event"},
    {"FirmwareTexts|ImageNotFound", "Firmware image %1 not found (looked in %2)"},
    {"FirmwareTexts|NoFolder", "no folder"},
    {"LogTexts|EraseQuestion", kEraseQuestion},
    {"Tq7Form5|NoPosition", "Nincs érvényes pozíció a megjegyzésben"},
    {"TQ7Form6|PointCountText", "%1 mérés"},
    {"TQ7Form1|SimNamesFilter", "SIM nevek"},
    {"TQ7Form3|TextFilesFilter", "Szöveges File"},
    {"TWifi|NoUser", WifiController::kNoUser},
    {"TWifi|NoPassword", WifiController::kNoPassword},
    {"TWifi|NoPlace", WifiController::kNoPlace},
    {"GsmTexts|NoNumber", "Hiba, nincs megadva a telefonszám"},
};

}  // namespace

std::vector<ElementText> CoreTexts() {
    std::vector<ElementText> out;
    // Log table texts come first with kind "header", then the table below with kind "message".
    for (const LogCatalogueText& t : LogCatalogueTexts()) out.push_back({t.context, t.design, "header"});
    for (const ProgramText& t : kProgramTexts) out.push_back({t.context, t.design, "message"});
    return out;
}

std::string CatalogueTemplate(const std::vector<QWidget*>& windows) {
    std::string out =
        "# Morvane: the catalogue template, written by morvane --catalogue-template.\n"
        "# Each entry's context names the element (\"<window>|<element>\", list items and\n"
        "# tabs \"<window>|<element>#<n>\", the window's title \"<window>|\") or the\n"
        "# message slot (\"Message|<n>\"); msgid is the design text.\n"
        "msgid \"\"\n"
        "msgstr \"\"\n"
        "\"Project-Id-Version: Morvane\\n\"\n"
        "\"MIME-Version: 1.0\\n\"\n"
        "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
        "\"Content-Transfer-Encoding: 8bit\\n\"\n\n";
    std::set<std::string> seen;
    // Window texts come first, then core texts; the seen set keeps only the first entry for a
    // context, so a core text whose context a window already produced is dropped.
    for (QWidget* w : windows)
        for (const ElementText& e : WindowTexts(w))
            if (seen.insert(e.context).second) Entry(out, e.kind, e.context, e.design);
    for (const ElementText& e : CoreTexts())
        if (seen.insert(e.context).second) Entry(out, e.kind, e.context, e.design);
    // Message slots run from 1 through kMessageSlots inclusive and are not checked against the
    // seen set.
    for (int slot = 1; slot <= kMessageSlots; ++slot)
        Entry(out, "message", MessageContext(Msg(slot)), std::string(EnglishMessage(Msg(slot))));
    return out;
}

void ApplyCatalogue(QWidget* window, const Catalogue& catalogue) {
    // The texts a language wrote last, by context: an element that shows
    // neither its design text nor that one carries a text of the program's
    // own (a value, or a choice it blanked), which a language leaves alone.
    QVariantMap shown = window->property("morvaneShown").toMap();
    Walk(window, [&catalogue, &shown](const std::string& context, const QString& design, const char*,
                                      const QString& current, const std::function<void(const QString&)>& set) {
        const QString key = Q(context);
        // Example: a label with design "Feszültség" shows "Voltage" after one language; on the
        // next switch its current text differs from the design but equals the stored shown text,
        // so it is replaced again. Had the program since written "48 V", neither test matches and
        // the label is left alone.
        if (current != design && !(shown.contains(key) && current == shown.value(key).toString())) return;
        // A context the catalogue lacks keeps its current text and its old shown entry, so a later
        // language can still recognise and replace it.
        if (const std::string* text = catalogue.Find(context)) {
            set(Q(*text));
            shown.insert(key, Q(*text));
        }
    });
    window->setProperty("morvaneShown", shown);
}

namespace {

constexpr const char* kLanguage = "morvaneLanguage";

// The window's language, -1 when none was applied.
int WindowLanguage(const QWidget* window) {
    // A null window counts as having no language.
    const QVariant v = window ? window->property(kLanguage) : QVariant();
    return v.isValid() ? v.toInt() : -1;
}

}  // namespace

void ApplyLanguage(QWidget* window, int code) {
    // The catalogue is written before the code is stored and the event is sent, so handlers of the
    // event already see the new language through WindowLanguage.
    ApplyCatalogue(window, BuiltInCatalogue(code));
    window->setProperty(kLanguage, code);
    // The texts the window writes itself (WindowText) follow. The window
    // alone is told: Qt's own LanguageChange would visit every widget under it.
    QEvent applied(LanguageAppliedEvent());
    // sendEvent delivers synchronously, so the texts the window writes itself are in place before
    // it is resized below.
    QCoreApplication::sendEvent(window, &applied);
    // A window keeps the size it had in the last language: longer texts make
    // it grow (within the screen) rather than squeeze its buttons. The main
    // windows size themselves to the screen.
    if (window->isWindow() && !qobject_cast<QMainWindow*>(window) &&
        !(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        // Activating the layout first lets sizeHint reflect the new texts.
        if (window->layout()) window->layout()->activate();
        // The window only grows: size 400x300 with hint 450x280 gives 450x300, which boundedTo
        // then clamps to the screen's free area.
        QSize want = window->size().expandedTo(window->sizeHint());
        if (const QScreen* screen = window->screen()) want = want.boundedTo(screen->availableGeometry().size());
        if (want != window->size()) window->resize(want);
    }
}

void ApplyLanguageToWindows(int code) {
    // Only named top-level widgets are visited, since an unnamed one would give contexts starting
    // with "|".
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!w->objectName().isEmpty()) ApplyLanguage(w, code);
}

QString ShownText(QWidget* element, const QString& text) {
    QWidget* window = element->window();
    const int code = WindowLanguage(window);
    // The program's text is returned unchanged when the window has no language yet, or the element
    // is skipped or unnamed.
    if (code < 0 || Skipped(element) || element->objectName().isEmpty()) return text;
    const bool title = element == window;
    const QVariant design = element->property(title ? "morvaneDesignTitle" : kDesign);
    // Only a text equal to the stored design is translated: restating a label's design "Kilépés"
    // gives the language's text, while a value such as "48" or any other text passes through.
    if (!design.isValid() || !HasLetter(text) || design.toString() != text) return text;
    const std::string context = S(window->objectName()) + "|" + (title ? std::string() : S(element->objectName()));
    return Q(TrIn(code, context, S(text)));
}

QEvent::Type LanguageAppliedEvent() {
    // A function-local static registers the type once, on the first call, and every call returns
    // that same type.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QString ShownLead(QWidget* element, const QString& text) {
    const QVariant design = element->property(kDesign);
    if (!design.isValid()) return text;
    const QString d = design.toString();
    // Example: design "Vonali feszültség:" and text "Vonali feszültség: 48" give the translated
    // design followed by " 48". A text equal to the design, or whose design part is not followed
    // by a blank, goes through ShownText whole.
    if (!HasLetter(d) || !text.startsWith(d) || text.size() == d.size() || text[d.size()] != QLatin1Char(' '))
        return ShownText(element, text);
    return ShownText(element, d) + text.mid(d.size());
}

QString WindowText(const QWidget* window, std::string_view key, const char* design) {
    // The element's own window is used, so any widget inside a window may be passed.
    window = window->window();
    int code = WindowLanguage(window);
    // Before any language was applied to the window, the program's current language decides.
    if (code < 0) code = CurrentLanguage();
    return Q(TrIn(code, S(window->objectName()) + "|" + std::string(key), design));
}

QStringList ShownItems(QWidget* element, const QStringList& items) {
    QWidget* window = element->window();
    const int code = WindowLanguage(window);
    if (code < 0 || Skipped(element) || element->objectName().isEmpty()) return items;
    const QVariant design = element->property(kDesign);
    // The whole list must equal the first-seen list; one with an item added or changed is returned
    // as given.
    if (!design.isValid() || design.toStringList() != items) return items;
    const std::string context = S(window->objectName()) + "|" + S(element->objectName()) + "#";
    QStringList out;
    // Item i is looked up under "<window>|<element>#<i>", the context Walk gives list items.
    for (int i = 0; i < items.size(); ++i) out << Q(TrIn(code, context + std::to_string(i), S(items[i])));
    return out;
}

}  // namespace morvane
