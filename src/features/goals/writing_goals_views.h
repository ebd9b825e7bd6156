#pragma once

#include "data/records/goal_records.h"

#include <QAbstractListModel>
#include <QFrame>
#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QProgressBar;
class QStackedWidget;
class QVBoxLayout;

namespace zembra {

// One tile of the overview: an icon and its label, the value in large bold
// type, a caption, and a progress bar when there is a fraction to show.
class GoalMetric : public QFrame
{
    Q_OBJECT
public:
    static constexpr int tileWidth = 280;
    static constexpr int tileHeight = 138;

    GoalMetric(const QString &objectName, const QString &icon, const char *englishLabel, QWidget *parent = nullptr);
    void setValues(const QString &value, const QString &caption, std::optional<double> progress);

    QString value() const;
    QString caption() const;
    // The bar's value in 0..1, none while it is hidden.
    std::optional<double> progress() const;

private:
    QLabel *_value = nullptr;
    QLabel *_caption = nullptr;
    QProgressBar *_bar = nullptr;
};

// The painted chart of the last fourteen days: one bar per day scaled to the
// best day or the daily target, green on the days that met the target.
class WritingChart : public QWidget
{
    Q_OBJECT
public:
    static constexpr int chartHeight = 240;
    static constexpr int barSpacing = 3;
    static constexpr int barRadius = 4;

    explicit WritingChart(QWidget *parent = nullptr);
    void setDays(std::vector<WritingDayStat> days, std::optional<qint64> dailyTarget);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<WritingDayStat> _days;
    std::optional<qint64> _dailyTarget;
};

// The chapters, subchapters and scenes with their words against their own
// targets, each with "Set target".
class ChapterGoalsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void reset(std::vector<NodeWritingProgress> rows);
    const NodeWritingProgress &row(int index) const { return _rows[std::size_t(index)]; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    std::vector<NodeWritingProgress> _rows;
};

class ChapterGoalRow : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 68;
    static constexpr int buttonSize = 36;

    using QStyledItemDelegate::QStyledItemDelegate;

    // The subtitle: "1200 words · no target" or "1200 of 3000 words".
    static QString subtitle(const NodeWritingProgress &row);
    static QRect buttonRect(const QRect &row);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
};

class ChapterGoals : public QListView
{
    Q_OBJECT
public:
    explicit ChapterGoals(QWidget *parent = nullptr);
    ChapterGoalsModel *goalsModel() const { return _model; }

signals:
    void setTargetRequested(const NodeWritingProgress &row);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    ChapterGoalsModel *_model;
};

// The most recent writing sessions, newest first.
class WritingSessions : public QWidget
{
    Q_OBJECT
public:
    explicit WritingSessions(QWidget *parent = nullptr);
    void setSessions(const std::vector<WritingSessionStat> &sessions);

    // "05.03.2025 09:00 · 12 min".
    static QString subtitle(const WritingSessionStat &session);

private:
    QStackedWidget *_pages = nullptr;
    QVBoxLayout *_rows = nullptr;
};

} // namespace zembra
