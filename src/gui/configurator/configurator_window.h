#pragma once
// The configurator window (TQ7Form1): a column of fourteen menu buttons on
// the left, the main page control with its tabs shrunk to one pixel, the
// settings pages, the transfer buttons and progress, the menu bar and a
// four-panel status bar. The window follows the configurator's ControlSet:
// controls by objectName, pages and sub-pages by "page:<caption>" (and the
// names of their selector panels), menu items by "menu:<caption>", and the
// further keys of the page registry (captions, "voice:<n>", "report:<x>").
//
// Every offered page has a way in: the pages that no menu button leads to
// (the GPS, temperature, speed, lift and Contact ID pages, the extra inputs,
// "Admin") are offered in a row of further pages above the page control
// ("link:<caption>"), and a page whose row of selector panels is hidden
// shows its own tab row instead. Each page scrolls inside the window.
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/startup.h"
#include "foundation/view.h"
#include "gui/configurator/form_builder.h"

class QAbstractButton;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;

namespace morvane {

class Configurator;
class ControlBinder;
class SettingsModel;
struct SettingControl;

class ConfiguratorWindow : public QMainWindow {
    Q_OBJECT
public:
    // Navigation colours.
    static constexpr uint32_t kSelectedColor = Rgb(69, 184, 95);
    static constexpr uint32_t kHoverColor = Rgb(192, 220, 192);

    // Names of the window's own indicators.
    static constexpr const char* kRxLamp = "RXled";         // the "RX" lamp
    static constexpr const char* kStartStrip = "Panel49";   // the green start strip
    static constexpr const char* kTracePanel = "TracePanel";  // the serial trace's file
    static constexpr const char* kTraceMenu = "Soros napló (trace)";
    static constexpr const char* kFirmwareHint = "FirmwareHint";  // the new-firmware label and its button
    static constexpr const char* kDesignTitle = "Morvane Firmware:";
    // The window size item of the "Beállítások" menu; edition 50 has its own
    // caption.
    static constexpr const char* kWindowSizeMenu =
        EditionCode == 50 ? "Ablak méret beállítása" : "Képernyő felbontás beállítása";

    // The size the window opens at: it fits a 1366x768 screen with its task
    // bar and title bar; a smaller screen gets a window fitted to it.
    static QSize DefaultSize() { return QSize(1240, 680); }

    explicit ConfiguratorWindow(Configurator& configurator, QWidget* parent = nullptr);
    ~ConfiguratorWindow() override;

    // Copies the status panels into the window (also done by a timer while
    // the window is shown); a window in use completes its caption.
    void Refresh();
    // The caption of a window in use: the language's caption, the firmware
    // the device told (from the status bar's firmware panel, "?" before it
    // told one) and the product ("Morvane Firmware: 9.3 - Tarvex GSM").
    static std::string TitleFor(const std::string& caption, const std::string& firmwarePanel,
                                const std::string& product);
    // Resizes the window within the screen's free area and moves it so that
    // its frame, title and status bar stay on the screen.
    void ResizeOnScreen(const QSize& wanted);
    // Where a window of that size goes: its frame's rectangle on a screen
    // whose free area is `available`, for a frame of that size now at `at`
    // and a window that needs at least `minimum`.
    static QRect PlaceOnScreen(const QRect& available, const QSize& frame, const QPoint& at, const QSize& wanted,
                               const QSize& minimum);

    // Runs after the user closed the window.
    std::function<void()> OnClosed;
    // Asked when the user closes the window: false keeps it open.
    std::function<bool()> MayClose;

    // A settings control was edited by the user and the model holds its new
    // value: the page rules of that control. True when other controls of
    // the model changed too (the pages show the model again).
    std::function<bool(const std::string& key)> OnSettingEdited;
    // An item of a phone number field's pop-up menu (field 1..8); unset, the
    // window applies it to the field itself.
    std::function<void(int n, const std::string& item)> OnPhoneMenu;
    // "TOP MENU ON/OFF" chosen; unset, the window toggles its tabs itself.
    std::function<void()> OnTopMenu;

    // ---- pages
    QTabWidget* MainPages() const { return pages_; }
    PageRegistry& Registry() { return registry_; }
    // Shows a main page as its menu button does (false for an unknown page).
    bool ShowPage(const std::string& caption);
    // Shows a sub-page as its selector panel (or tab) does; parent is the
    // caption of the page holding it, empty for the first page with that caption.
    bool ShowSubPage(const std::string& caption, const std::string& parent = std::string());
    // Caption of the current main page, and of the current sub-page of a page.
    std::string CurrentPage() const;
    std::string CurrentSubPage(const std::string& parent) const;
    // Whether the page control offers the page (its tab is not hidden).
    bool PageOffered(const std::string& caption, const std::string& parent = std::string()) const;
    // The pages a screen image is made of: every offered main page, and for
    // a page with sub-pages every offered sub-page (parent, caption).
    std::vector<std::pair<std::string, std::string>> OfferedViews() const;
    // The control a user clicks to reach an offered page or sub-page from
    // its holder: its menu button, its entry in the row of further pages, its
    // selector panel, or the tab row that stands in for a hidden row of
    // panels. Null when the page has no way in that the user can see.
    QWidget* WayIn(const std::string& caption, const std::string& parent = std::string()) const;
    // Name of the entry in the row of further pages for a main page.
    static std::string PageLinkName(const std::string& caption) { return "link:" + caption; }

    // "TOP MENU ON/OFF": tabs of the main page control one pixel high (shrunk)
    // or at their normal size.
    void SetTabsShrunk(bool shrunk);
    bool TabsShrunk() const { return tabsShrunk_; }

    // The pop-up menu of a phone number field: "Delete" empties the field,
    // "+3630" and "+3620" replace its text. False for another item.
    static bool ApplyPhoneMenuItem(QLineEdit* field, const QString& item);

    // A menu item by caption (null when there is none).
    QAction* MenuAction(const std::string& caption) const;
    // Whether the user can choose the menu item: it and its menu are shown
    // and enabled.
    bool MenuItemOffered(const std::string& caption) const;
    // A control of another window that performs a menu item follows the
    // item: `apply` gets whether the item is offered, now and whenever that
    // may have changed (for as long as `receiver` lives).
    void FollowMenuItem(const std::string& caption, QObject* receiver, std::function<void(bool offered)> apply);

    // Fills the pages from the settings model and keeps the model up to date
    // with the user's edits (controls matched by objectName). Returns the
    // names of the model's controls that have no widget on the pages.
    std::vector<std::string> BindSettings(SettingsModel& model);
    // Copies the model's state into the widgets again (after a read or a
    // file load).
    void ShowSettings();

    // Activation: the green strip across the top runs out from one pixel to
    // the window's width (20 pixels a tick).
    void StartStrip();
    int StripWidth() const { return stripWidth_; }
    bool StripRunning() const;

signals:
    void ReadRequested();            // "Olvasás"
    void SendRequested();            // "Elküldés"
    void SaveToFileRequested();      // "Mentés fájlba"
    void OpenFromFileRequested();    // "Megnyitás fájlból"
    void ExportMemoryRequested();    // "Export memory"
    void MenuTriggered(const QString& caption);  // any menu item
    void LanguageChosen(int code);               // an item of the language menu
    void PageShown(const QString& caption);      // a main page or sub-page became current

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void BuildMenus();
    void BuildLanguageMenu();
    void BuildMenuColumn(QWidget* column);
    void BuildTransferStrip(QWidget* strip);
    void BuildStatusBar();
    void BuildPageLinks(QWidget* row);
    // Offers in the row of further pages every offered main page that no
    // visible menu button leads to (and hides the row when there is none, or
    // while the tabs are shown).
    void UpdatePageLinks();
    void PaintPageLinks();
    // A page whose row of selector panels is hidden shows its own tab row
    // when it offers more than one sub-page.
    void UpdateInnerTabs();
    void FitToScreen();
    void UpdateTitle();
    void WireSelectors();
    void WireFields();
    void SeedKeys(const std::set<std::string>& known);
    void OnControlChanged(const std::string& name);
    void ApplyPageKey(const std::string& key);
    void ApplyAliasKey(const std::string& key);
    void ApplyMenuKey(const std::string& key);
    void ApplyExtraState(const std::string& name);
    void SyncStack(QTabWidget* tabs);
    void SelectMenuButton(const std::string& name);
    void HoverMenuButton(const std::string& name);
    void SelectPanel(PageRegistry::Page& page);
    void StripTick();
    void BindControl(const SettingControl& c, QWidget* w);
    void CommitControl(const std::string& name);
    void ShowControl(const std::string& name);
    void FollowCoreValue(const std::string& name);

    Configurator& cfg_;
    PageRegistry registry_;
    QTabWidget* pages_ = nullptr;
    std::vector<QPushButton*> menuButtons_;
    QWidget* linkRow_ = nullptr;
    std::vector<std::pair<std::string, QPushButton*>> pageLinks_;  // main page caption -> its entry
    std::set<std::string> selectorRowNames_;                         // named rows of selector panels
    bool fitted_ = false;
    std::map<std::string, std::string> buttonPage_;   // MENUSELn -> page caption
    std::multimap<std::string, QAction*> actions_;    // caption -> action
    std::vector<QAction*> languageActions_;            // index = language code
    QAction* greekAction_ = nullptr;                   // "Gorog karakter"
    std::array<QLabel*, 4> panels_{};
    QTimer* refresh_;
    QTimer* stripTimer_;
    QWidget* strip_ = nullptr;
    int stripWidth_ = 1;
    bool tabsShrunk_ = true;
    std::unique_ptr<ControlBinder> binder_;
    Connection controlsChanged_;  // after the binder's, so a control is applied first
    std::map<std::string, ControlState> aliasSnapshot_;
    std::map<std::string, bool> pageVisible_;  // visibility last applied per page key
    SettingsModel* model_ = nullptr;
    // Model-bound widgets: what reads each into the model, and the value
    // fields of its control state as last seen (to tell the core's value
    // changes from its enabling and shaping).
    std::map<std::string, std::function<void()>> commits_;
    std::map<std::string, QPointer<QWidget>> bound_;
    struct ValueFields {
        std::string text;
        bool checked = false;
        int itemIndex = -1;
        bool operator==(const ValueFields&) const = default;
    };
    std::map<std::string, ValueFields> coreValues_;
    bool committing_ = false;
    bool showingSettings_ = false;
};

}  // namespace morvane
