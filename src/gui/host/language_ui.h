#pragma once
// A language's texts written into a window's widgets, found by element
// name: "<window>|<element>" for a caption, label, button, check box, group
// title or menu item, "<window>|<element>#<n>" for item n of a list, column n of a table or for
// tab n of a page set (the tab's page name when it has one), "<window>|" for
// the window's title. A help memo is cleared and filled with its text.
// A tooltip is "<window>|<element>#tooltip" (one that repeats its element's
// caption follows the caption), a field's placeholder
// "<window>|<element>#placeholder", a chart's axis title or series name
// "<window>|<axis or series>".
//
// A label, button or group title without a name is named after its nearest
// named container and its design text ("<container>/<text>", the text alone
// when the window is the nearest, "~2", "~3", ... for repeats).
//
// The design (Hungarian) texts are remembered the first time a window is
// visited, so that a language switch always starts from them and the
// catalogue template can be written from them. Elements a catalogue does not
// name keep their current text; elements marked with the property
// "morvaneNoCatalogue" (values the program writes) and texts without a
// letter are never touched.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QEvent>
#include <QString>
#include <QStringList>

class QWidget;

namespace morvane {

class Catalogue;

struct ElementText {
    std::string context;  // "<window>|<element>..."
    std::string design;   // the design text
    std::string kind;     // "label", "button", "menu", "item", "tab", "memo", "title", "group", "header",
                          // "tooltip", "placeholder", "axis", "series"
};

// The window's translatable texts with their design texts, in widget order.
std::vector<ElementText> WindowTexts(QWidget* window);

// Writes the catalogue's texts into the window's elements.
void ApplyCatalogue(QWidget* window, const Catalogue& catalogue);

// Writes the built-in catalogue of a language code into the window and keeps
// the code as the window's language.
void ApplyLanguage(QWidget* window, int code);

// Writes the texts of a language (a code 0..10, or the Greek set) into every
// window of the program.
void ApplyLanguageToWindows(int code);

// What an element shows for a text or list items the program gives it: the
// window's language's texts when they are the element's design texts (the
// program restating its design), else the program's own. The element is the
// window itself for its title.
QString ShownText(QWidget* element, const QString& text);
QStringList ShownItems(QWidget* element, const QStringList& items);
// The same for a design text followed by a blank and a value ("Vonali
// feszültség: 48", "Download Start (9.5.10) 9.5.9"): the design part in the
// window's language, the value as it is.
QString ShownLead(QWidget* element, const QString& text);

// A text the window writes itself that no element holds as its design (a
// chart's count, a dialog's title, a message's prefix), in the window's
// language (before one was applied, the current one): the catalogue's text
// of "<window>|<key>", `design` when it has none. Applying a language sends
// the window (and not its widgets) a LanguageAppliedEvent(), on which it
// writes such texts again.
QString WindowText(const QWidget* window, std::string_view key, const char* design);
QEvent::Type LanguageAppliedEvent();

// The program's own catalogue texts that no window element shows as its
// design (the log's headers and export header, messages and questions, the
// texts windows compose with a value).
std::vector<ElementText> CoreTexts();

// The catalogue template (.pot) of the windows' elements, the core's texts
// and the message slots: one entry per context, its design text as the source, an empty
// translation. Windows are taken in the order given; a context met twice is
// written once.
std::string CatalogueTemplate(const std::vector<QWidget*>& windows);

}  // namespace morvane
