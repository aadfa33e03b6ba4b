#pragma once
// The event log window (Tq7Form5): the grid of six columns over the core's
// rows (a table model, so that 100000 imported lines cost no widgets),
// "Olvasás", "Olvasás megállítása", "Export CSV", "Open CSV", "Kilépés", the
// progress bar, and for type 'L' devices the GPS view below the grid: the
// selected note's caption, its position and a button that shows it on the
// map. The window paints what the core holds and reports its buttons.
#include <QAbstractTableModel>
#include <QDialog>

#include <optional>
#include <string>

#include "app/log_table.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;
class QWidget;

namespace morvane {

class LogWindowCore;

// Columns 0..5 of the core's rows; the headers are the catalogue's.
class LogTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit LogTableModel(LogWindowCore& core, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The core's rows from `first` (1 and up) changed.
    void RowsChanged(int first);
    // Every row was replaced.
    void Reset();

private:
    LogWindowCore& core_;
    int shown_ = 0;  // rows the view knows of
};

class LogWindow : public QDialog {
    Q_OBJECT
public:
    explicit LogWindow(LogWindowCore& core, QWidget* parent = nullptr);

    // At most this often the grid and the progress bar take what a read
    // added; a read brings a block of four records every 10 ms at 256000 baud.
    static constexpr int kFlushMs = 100;

    // Heading, headers, GPS view and progress bar as the core says.
    void Refresh();
    // The core's rows from `first` changed / its progress moved: shown with
    // the next flush. Showing or hiding the bar is at once.
    void RowsChanged(int first);
    void ProgressChanged();
    // Every row was replaced: shown at once.
    void ResetRows();
    // Shows what waits for the flush now.
    void Flush();
    void ShowProgress();
    // The GPS view of a selected note (nullopt: nothing selected yet).
    void ShowFix(const std::optional<GpsFix>& fix);

    QTableView* Grid() const { return grid_; }
    LogTableModel* Model() const { return model_; }
    QWidget* GpsView() const { return gps_; }
    // The map address of the fix shown; empty without a position.
    const std::string& MapAddress() const { return mapUrl_; }

signals:
    void Shown();
    void Closed();
    void ReadClicked();
    void StopClicked();
    void ExportClicked();
    void OpenClicked();
    void MapRequested(const QString& url);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void CellChosen(const QModelIndex& index);
    void FitColumns();

    LogWindowCore& core_;
    LogTableModel* model_;
    QTableView* grid_ = nullptr;
    QWidget* gps_ = nullptr;
    QLabel* gpsCaption_ = nullptr;
    QLabel* gpsPosition_ = nullptr;
    QPushButton* mapButton_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QTimer* flush_ = nullptr;
    int pendingFirst_ = 0;  // 0: no rows wait
    std::string mapUrl_;
};

}  // namespace morvane
