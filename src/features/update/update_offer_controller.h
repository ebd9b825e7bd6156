#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class QTimer;

namespace zembra {

// A newer release found by the update check.
struct WorkspaceUpdateOffer
{
    QString version;
    qint64 build = 0;

    // "<version>+<build>", how a dismissed release is recognised.
    QString releaseId() const { return version + QLatin1Char('+') + QString::number(build); }
    bool operator==(const WorkspaceUpdateOffer &) const = default;
};

// The update check as the window uses it.
class WorkspaceUpdates
{
public:
    virtual ~WorkspaceUpdates() = default;
    // Never raises: any failure is no offer.
    virtual QCoro::Task<std::optional<WorkspaceUpdateOffer>> checkForUpdate() = 0;
    // False when the download page could not be opened.
    virtual bool openUpdate(const WorkspaceUpdateOffer &offer) = 0;
};

// The release the update banner offers: checked at start, every ten minutes
// and when the application is active again, one check at a time. A release
// the user dismissed stays hidden until the program restarts; a newer build
// shows again.
class UpdateOfferController : public QObject
{
    Q_OBJECT

public:
    static constexpr int updateIntervalMs = 600 * 1000;

    explicit UpdateOfferController(QObject *parent = nullptr);

    // The check to ask; none checks nothing.
    void setService(WorkspaceUpdates *service) { _service = service; }
    // Starts the periodic check.
    void startTimer();
    void stop();

    const std::optional<WorkspaceUpdateOffer> &availableUpdate() const { return _availableUpdate; }
    bool checking() const { return _checking; }

    QCoro::Task<> checkForUpdates();
    void dismiss();
    // False when the download page could not be opened.
    bool open();

signals:
    void changed();
    // The timer wants a check; the window runs it.
    void checkDue();

private:
    WorkspaceUpdates *_service = nullptr;
    QTimer *_timer = nullptr;
    std::optional<WorkspaceUpdateOffer> _availableUpdate;
    std::optional<QString> _dismissedReleaseId;
    bool _checking = false;
};

} // namespace zembra
