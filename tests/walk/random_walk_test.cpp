// A random walk through the real program: the host window with the App
// inside, on an X server of the test's own (run_on_x_server.sh), driven as a
// hurried user would drive it. Each action is chosen by a seeded generator,
// weighted toward what users do: clicks on the buttons, rows, tabs, rail
// buttons, fields and idea-map cards of the window, of an open dialog or of an
// open menu; context menus and their entries; the menu bar; the pointer
// resting until its tooltip shows, on a row of a list, tree or table, on the
// empty space of one (below a board column's last card), on a card of an
// idea map or on any widget; typing in English
// and Russian; Enter, Escape, Tab, Delete and the arrows; the Edit keys
// (Ctrl+Z, Y, X, C, V, A) with a clipboard that holds text or offers nothing
// at all; now and then a command of the menu bar, sent through the channel
// to the App, together with a click that opens a dialog before the command
// arrives. Dialogs the walk opens are walked in turn while their exec() runs,
// and closed after a while. Nothing may bring the program down, and nothing
// may paint into a window already being painted (Qt's painter warnings).
//
// Each action is chosen once the program is idle (no background job runs, no
// work done a part per turn goes on, no tooltip is still to come for a
// pointer at rest, no event posted before waits; see walk_idle.h) and the
// window acted in has the focus, so that a seed takes the same path on every
// run whenever background work ends; a message of the window stays for a few
// actions rather than seconds, and a pointer at rest gets its tooltip at the
// next turn rather than after the style's delay. The walk ends
// once nothing it opened is open and the program is idle; then the window
// goes without a quit, half the time right after typing a few words into a
// field of the mode shown that keeps typed text, and those words must be in
// the file.
//
// The walk never quits, minimises or closes the window; file panels are
// refused, except a save panel inside the test's own folder, which is
// sometimes accepted; links open nowhere and no request leaves the machine.
// It walks a small demo book and a generated long one, each a test of its
// own (CTest runs them side by side); a walk that opened another book (a new
// project, a demo book) walks it for a few actions, then opens its own again.
// A walk is bounded by its actions, never by the clock: only a program that
// takes no turn of its event loop for minutes (a hang) ends it early, with
// its record.
//
// Environment:
//   ZEMBRA_WALK_SEED     the seed of the walk (default 21; CI runs the default)
//   ZEMBRA_WALK_ACTIONS  actions per book (default 2000)
//   ZEMBRA_WALK_WORDS    words of the long book (default 150000)
//   ZEMBRA_WALK_VERBOSE  1 prints every action as it runs
// A failure (a crash, a sanitizer report, a failed check) prints the book,
// the seed and the last 30 actions; run the same seed again by hand with
//   ZEMBRA_WALK_SEED=N tests/dialogs/run_on_x_server.sh build/tests/walk_tests
// (add --gtest_filter=RandomWalkTest.LongBook for one book).
#include "app_delegate.h"
#include "host_fixture.h"
#include "main_window.h"
#include "real_app_profile.h"
#include "walk_idle.h"
#include "walk_log.h"

#include "app/app_entry.h"
#include "book_generator.h"
#include "data/library/database_location.h"
#include "data/library/library_database.h"
#include "features/idea_map/idea_map_board_controller.h"
#include "features/idea_map/idea_map_canvas.h"
#include "features/idea_map/idea_map_canvas_geometry.h"
#include "features/idea_map/idea_map_painter.h"
#include "features/workspace/bundled_assets.h"
#include "features/workspace/workspace_services.h"
#include "features/workspace/workspace_window_state.h"
#include "features/workspace/zembra_home.h"
#include "jobs/background_jobs.h"
#include "session/project_lifecycle_service.h"
#include "session/project_session_controller.h"
#include "support/dialog_close_button.h"
#include "support/event_wait.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QEventLoop>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QNetworkProxy>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <SQLiteCpp/SQLiteCpp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

using namespace zembra;
using namespace Qt::StringLiterals;
namespace walk_idle = zembra::test::walk_idle;
namespace walk_log = zembra::test::walk_log;

namespace {

// The seed CI walks. Besides the rest, its walk of the small book searches
// the manuscript board, clears the search and rests the pointer on the empty
// space of a column below its last card, where no card is (a tooltip there
// once brought the program down).
constexpr unsigned kDefaultSeed = 21;
constexpr int kDefaultActions = 2000;
constexpr qint64 kDefaultLongBookWords = 150'000;
// Bounds of the walk's waits, far beyond what a healthy program takes: they
// only turn a program that never settles into a clear failure instead of a
// hang. No choice of the walk depends on them.
// How long a window may take to get the focus once asked before the walk
// acts in it all the same (it takes well under a second).
constexpr qint64 kActivationBoundMs = 30'000;
// How long the end of the walk may take to close what is left open.
constexpr qint64 kClosingBoundMs = 150'000;
// How long the walk may see no turn of the event loop before it ends the
// program as hung (see walk_idle::TurnWatch).
constexpr std::chrono::minutes kStallBound{5};

int environmentNumber(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

unsigned walkSeed()
{
    bool ok = false;
    const uint value = qEnvironmentVariable("ZEMBRA_WALK_SEED").toUInt(&ok);
    return ok ? value : kDefaultSeed;
}

const QStringList &latinWords()
{
    static const QStringList words{QStringLiteral("harbour"), QStringLiteral("the"),   QStringLiteral("lantern"),
                                   QStringLiteral("Maria"),   QStringLiteral("said"),  QStringLiteral("quietly,"),
                                   QStringLiteral("rain."),   QStringLiteral("Chapter"), QStringLiteral("#"),
                                   QStringLiteral("**bold**"), QStringLiteral("42"),   QStringLiteral("- list")};
    return words;
}

const QStringList &cyrillicWords()
{
    static const QStringList words{QStringLiteral("гавань"), QStringLiteral("и"),       QStringLiteral("фонарь"),
                                   QStringLiteral("Мария"),  QStringLiteral("сказала"), QStringLiteral("тихо,"),
                                   QStringLiteral("дождь."), QStringLiteral("Глава"),   QStringLiteral("ёж"),
                                   QStringLiteral("«да»"),   QStringLiteral("—"),       QStringLiteral("щука")};
    return words;
}

// A short name of a widget for the record: its class, its object name and
// what it says.
QString describe(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("(nothing)");
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        text += u" #"_s + widget->objectName();
    QString says;
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        says = button->text();
    if (says.isEmpty())
        says = widget->toolTip();
    if (says.isEmpty())
        says = widget->accessibleName();
    says = says.simplified();
    if (!says.isEmpty())
        text += u" \""_s + says.left(40) + u'"';
    return text;
}

QString describeWindow(const QWidget *window)
{
    QString title = window->windowTitle().simplified().left(40);
    return QString::fromLatin1(window->metaObject()->className())
           + (window->objectName().isEmpty() ? QString() : u" #"_s + window->objectName())
           + (title.isEmpty() ? QString() : u" \""_s + title + u'"');
}

// The part of the widget its parents do not cut off (a row scrolled out of
// its area, a page slid aside), in its own coordinates. Opaque children do
// not count: a view is shown though its viewport covers it.
QRect shownArea(const QWidget *widget)
{
    QRect area = widget->rect();
    QPoint offset(0, 0);
    for (const QWidget *child = widget; !child->isWindow() && child->parentWidget(); child = child->parentWidget()) {
        offset += child->pos();
        area = area.intersected(child->parentWidget()->rect().translated(-offset));
    }
    return area;
}

bool shown(const QWidget *widget)
{
    return widget->isVisible() && widget->isEnabled() && !shownArea(widget).isEmpty();
}

// What the walk clicks: a widget and a point of it.
struct Spot
{
    QPointer<QWidget> widget;
    QPoint pos;
};

// The canonical path of a file, or the path as given when it does not exist.
QString canonicalFile(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

// Where the walk typed its last words before the window went: the book it
// was open in and the field.
struct EndingTyped
{
    QString book;
    QString field;
    QString words;
};

class RandomWalk
{
public:
    RandomWalk(AppDelegate *delegate, QString book, unsigned seed, int actions, QString ownFolder)
        : _delegate(delegate), _window(delegate->mainWindow()), _book(canonicalFile(book)), _random(seed),
          _actions(actions), _ownFolder(std::move(ownFolder))
    {
        _anchor.onTurn = [this] {
            if (_turnWatch)
                _turnWatch->turned();
            step();
        };
        if (_verbose) {
            _idleness.onPartWork = [](const QString &work) {
                std::printf("   (waits for work done a part per turn: %s)\n", qPrintable(work));
                std::fflush(stdout);
            };
        }
        // The host's own items that would end the walk: quitting, and
        // minimising (no window manager brings the window back).
        const std::function<void(const QList<QAction *> &)> collect = [&](const QList<QAction *> &items) {
            for (QAction *action : items) {
                if (forbiddenShortcut(action))
                    _forbidden.insert(action);
                if (action->menu())
                    collect(action->menu()->actions());
            }
        };
        collect(_window->menuBar()->actions());
    }

    // Walks until the count is reached, everything it opened is closed and
    // the program is idle.
    void run()
    {
        QEventLoop loop;
        _loop = &loop;
        walk_idle::TurnWatch watch(kStallBound, [] {
            std::fprintf(stderr, "\nthe random walk gives up: the program took no turn of its event loop for %d "
                                 "minutes\n",
                         int(kStallBound.count()));
            std::abort();
        });
        _turnWatch = &watch;
        _anchor.post();
        loop.exec();
        _turnWatch = nullptr;
        _loop = nullptr;
    }

    int actionsRun() const { return _done; }
    int actionsOnBook() const { return _onBook; }
    const QStringList &keyboardFailures() const { return _keyboardFailures; }
    const std::map<QString, int> &counts() const { return _counts; }

    // The end of the program, chosen by the seed: most walks end as they
    // are; the others click a rail button, type a few words in a field of
    // the mode shown that keeps typed text (the chapter's title or text, the
    // pinned chapter, the publishing package) and leave them unsaved for the
    // window's end. Answers where the words went; nothing when the walk ends
    // as it is or the mode shows no such field.
    std::optional<EndingTyped> prepareEnding()
    {
        if (!chance(kEndingTypedPercent))
            return std::nullopt;
        // No turn of the walk runs any more: a question or a menu that opens
        // meanwhile (unsaved changes before the mode switch) is dismissed.
        QTimer closer;
        closer.setInterval(20);
        QObject::connect(&closer, &QTimer::timeout, &closer, [this] {
            if (QWidget *popup = QApplication::activePopupWidget()) {
                record(QStringLiteral("ending"), u"close the popup "_s + describe(popup));
                popup->close();
            } else if (QWidget *modal = QApplication::activeModalWidget()) {
                record(QStringLiteral("ending"), u"dismiss "_s + describeWindow(modal));
                if (auto *dialog = qobject_cast<QDialog *>(modal))
                    dialog->reject();
                else
                    modal->close();
            }
        });
        closer.start();
        const Offer offer = offerOf(_window);
        if (QAbstractButton *rail = onScreen(offer.rail)) {
            ++_done;
            record(QStringLiteral("ending"), u"click "_s + describe(rail) + u" before the end"_s);
            click(rail, middleOf(rail));
            if (!waitIdle())
                return std::nullopt;
        }
        // A planning mode shows its first item, as a user picks one.
        if (auto *items = _window->findChild<QAbstractItemView *>(QStringLiteral("planningItemList"));
            items && shown(items) && items->model() && items->model()->rowCount() > 0) {
            const QRect row = items->visualRect(items->model()->index(0, 0));
            if (!row.intersected(shownArea(items->viewport())).isEmpty()) {
                ++_done;
                record(QStringLiteral("ending"), u"click the first row of "_s + describe(items));
                click(items->viewport(), row.center());
                if (!waitIdle())
                    return std::nullopt;
            }
        }
        std::vector<QWidget *> fields = fieldsKeepingText();
        // A mode that shows no such field shows the editor in focus mode,
        // chosen from the menu bar.
        if (fields.empty() && chance(70)) {
            if (QAction *focus = menuItem(QStringLiteral("Focus mode"))) {
                ++_done;
                record(QStringLiteral("ending"), QStringLiteral("choose \"Focus mode\" of the menu bar"));
                focus->trigger();
                if (!waitIdle())
                    return std::nullopt;
                fields = fieldsKeepingText();
            }
        }
        const QString path = projectPath();
        if (fields.empty() || path.isEmpty()) {
            ++_done;
            record(QStringLiteral("ending"), QStringLiteral("no field that keeps typed text is shown: the end as it is"));
            return std::nullopt;
        }
        QWidget *field = pick(fields);
        const QString words = QStringLiteral("walkend%1 rain").arg(_done);
        ++_done;
        record(QStringLiteral("ending"), u"click "_s + describe(field) + u", then End and type \" "_s + words
                                             + u"\", left unsaved for the window's end"_s);
        click(field, pointIn(field));
        if (!waitIdle())
            return std::nullopt;
        QWidget *target = keyTarget(_window);
        key(target, Qt::Key_End, qobject_cast<QLineEdit *>(target) ? Qt::NoModifier : Qt::ControlModifier);
        type(target, u' ' + words);
        if (!waitIdle())
            return std::nullopt;
        // A field that refused the words (read-only, or another took the
        // keys) has nothing to keep.
        if (!fieldText(target).contains(words))
            return std::nullopt;
        walk_log::note(_done + 1, QStringLiteral("the window goes without a quit"));
        return EndingTyped{path, describe(target), words};
    }

private:
    // The weight of a menu command sent with a click that opens a dialog,
    // among the main window's actions (about 130 in all).
    static constexpr int kMenuCommandAndClickWeight = 2;
    // The weight of a rest of the pointer until its tooltip shows, in the
    // window and in dialogs.
    static constexpr int kRestWeight = 3;
    // How often a walk ends with typed words left unsaved.
    static constexpr int kEndingTypedPercent = 50;

    static bool forbiddenShortcut(const QAction *action)
    {
        const QKeySequence key = action->shortcut();
        return key == QKeySequence(Qt::CTRL | Qt::Key_Q) || key == QKeySequence(Qt::CTRL | Qt::Key_M)
               || key == QKeySequence(Qt::CTRL | Qt::Key_W) || action->menuRole() == QAction::QuitRole;
    }

    bool forbidden(QAction *action) const { return _forbidden.contains(action) || forbiddenShortcut(action); }

    int below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(_random); }
    bool chance(int percent) { return below(100) < percent; }
    template<typename T>
    T pick(const std::vector<T> &items)
    {
        return items[std::size_t(below(int(items.size())))];
    }

    std::vector<QWidget *> fieldsKeepingText()
    {
        std::vector<QWidget *> fields;
        for (QWidget *widget : _window->findChildren<QWidget *>()) {
            if (widget->window() == _window && shown(widget) && keepsTypedText(widget))
                fields.push_back(widget);
        }
        return fields;
    }

    // The enabled entry of the menu bar with that text, in any menu.
    QAction *menuItem(const QString &text)
    {
        QAction *found = nullptr;
        const std::function<void(const QList<QAction *> &)> search = [&](const QList<QAction *> &actions) {
            for (QAction *action : actions) {
                if (found)
                    return;
                if (action->menu())
                    search(action->menu()->actions());
                else if (action->isEnabled() && action->text().remove(u'&').simplified() == text)
                    found = action;
            }
        };
        search(_window->menuBar()->actions());
        return found;
    }

    // The fields whose typed text the window saves at its end.
    static bool keepsTypedText(const QWidget *widget)
    {
        const auto *line = qobject_cast<const QLineEdit *>(widget);
        const auto *plain = qobject_cast<const QPlainTextEdit *>(widget);
        const auto *rich = qobject_cast<const QTextEdit *>(widget);
        if ((!line || line->isReadOnly()) && (!plain || plain->isReadOnly()) && (!rich || rich->isReadOnly()))
            return false;
        static const QStringList names{QStringLiteral("EditorTitleField"), QStringLiteral("EditorBodyField"),
                                       QStringLiteral("pinned-section-title"), QStringLiteral("PinnedBodyField")};
        if (names.contains(widget->objectName()))
            return true;
        for (const QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
            if (parent->objectName() == QLatin1String("PublishingPackageWorkspace"))
                return true;
        }
        return false;
    }

    static QString fieldText(const QWidget *widget)
    {
        if (const auto *line = qobject_cast<const QLineEdit *>(widget))
            return line->text();
        if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
            return plain->toPlainText();
        if (const auto *rich = qobject_cast<const QTextEdit *>(widget))
            return rich->toPlainText();
        return {};
    }

    // --- turns and the program's idleness ----------------------------------------------------

    ZembraHome *home()
    {
        if (!_home)
            _home = _window->findChild<ZembraHome *>();
        return _home;
    }

    QString projectPath()
    {
        ZembraHome *shownHome = home();
        if (!shownHome)
            return {};
        const std::optional<QString> &path = shownHome->state().services().projectSession().projectPath();
        return path ? canonicalFile(*path) : QString();
    }

    // True while background work runs: a job of the window or of a screen
    // or dialog, or any work of the pools.
    bool jobsRunning()
    {
        if (detail::jobPool()->activeThreadCount() > 0 || QThreadPool::globalInstance()->activeThreadCount() > 0)
            return true;
        ZembraHome *shownHome = home();
        return shownHome && shownHome->state().services().backgroundJobs().busy();
    }

    [[noreturn]] void giveUp(const QString &why)
    {
        walk_log::note(_done + 1, why);
        std::fprintf(stderr, "\nthe random walk gives up: %s\n", qPrintable(why));
        walk_log::print();
        std::abort();
    }

    // True once the program is idle (see walk_idle.h); otherwise the next
    // turn is already asked for.
    bool settled()
    {
        _messages.hold(_done);
        const walk_idle::Look look = _idleness.look();
        walk_idle::Idleness::askTurn(look, _anchor);
        return look == walk_idle::Look::idle;
    }

    // Runs the event loop until the program is idle (outside the walk's
    // turns, for its end); false when a dialog or a menu opened meanwhile.
    bool waitIdle()
    {
        _idleness.wait();
        return !QApplication::activePopupWidget() && !QApplication::activeModalWidget();
    }

    // One action per turn, chosen once the program is idle, so that the walk
    // goes the same way for its seed whenever background work ends. The next
    // turn is asked for first, so that a dialog or a menu the action opens
    // is walked while its own loop runs.
    void step()
    {
        if (!settled())
            return;
        if (_done >= _actions) {
            finish();
            return;
        }
        _anchor.post();
        _messages.expire(_done);
        checkKeyboardHeld();
        ++_depth;
        if (!returnToBook())
            act();
        --_depth;
    }

    // Ends the walk once nothing it opened is open, no action is on the
    // stack and the program is idle (step waited for that): a dialog a late
    // job opens is closed here like any other.
    void finish()
    {
        if (!_closingClock.isValid())
            _closingClock.start();
        else if (_closingClock.elapsed() > kClosingBoundMs)
            giveUp(QStringLiteral("the walk could not close what it opened"));
        if (_depth == 0 && !QApplication::activePopupWidget() && !QApplication::activeModalWidget()) {
            _loop->quit();
            return;
        }
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        else if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
        else if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
        _anchor.post();
    }

    // A walk that left its book (a new project, a demo book, a recent one)
    // walks the other for a few actions, then opens its own again as a file
    // handed to the program, between dialogs. Answers whether it did.
    bool returnToBook()
    {
        // Once per action: a turn that waits for a window's focus is no new
        // action.
        if (_done == _bookCheckedAt)
            return false;
        _bookCheckedAt = _done;
        if (projectPath() == _book) {
            ++_onBook;
            _awayActions = 0;
            _awayLimit = 0;
            return false;
        }
        if (_awayLimit == 0)
            _awayLimit = 3 + below(10);
        if (++_awayActions <= _awayLimit || QApplication::activePopupWidget() || QApplication::activeModalWidget()
            || _depth > 1)
            return false;
        _awayActions = 0;
        _awayLimit = 0;
        ++_done;
        record(QStringLiteral("book"), u"open the walk's own book again, handed to the program as a file ("_s
                                           + QFileInfo(_book).fileName() + u')');
        _delegate->openProject(_book);
        return true;
    }

    // The main window, active with no dialog or menu over it, has a widget
    // holding the keys once the program is idle: an action that left none
    // (it hid or deleted the widget that held them) is named.
    void checkKeyboardHeld()
    {
        if (_done == _keyboardCheckedAt || QApplication::activeWindow() != _window
            || QApplication::activePopupWidget() || QApplication::activeModalWidget())
            return;
        _keyboardCheckedAt = _done;
        const QWidget *focus = QApplication::focusWidget();
        if (focus && focus->window() == _window && focus->isVisible())
            return;
        const QString failure = QStringLiteral("after action %1, \"%2\", %3 holds the keys of the main window")
                                    .arg(_done)
                                    .arg(_lastAction, focus ? u"the hidden or foreign "_s + describe(focus)
                                                            : QStringLiteral("no widget"));
        if (_keyboardFailures.isEmpty()) {
            std::fprintf(stderr, "\nthe random walk finds the keys lost: %s\n", qPrintable(failure));
            walk_log::print();
        }
        _keyboardFailures.append(failure);
    }

    void record(const QString &kind, const QString &description)
    {
        _lastAction = description;
        ++_counts[kind];
        walk_log::note(_done, description);
        if (_verbose) {
            std::printf("%d. %s\n", _done, qPrintable(description));
            std::fflush(stdout);
        }
    }

    void act()
    {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            ++_done;
            actInPopup(popup);
            return;
        }
        if (QWidget *modal = QApplication::activeModalWidget()) {
            if (auto *panel = qobject_cast<QFileDialog *>(modal)) {
                ++_done;
                answerFilePanel(panel);
                return;
            }
            if (!activated(modal))
                return;
            ++_done;
            actInDialog(modal);
            return;
        }
        QWidget *active = QApplication::activeWindow();
        if (active && active != _window && active->isVisible() && !(active->windowType() == Qt::ToolTip)) {
            ++_done;
            actInDialog(active);
            return;
        }
        if (!activated(_window))
            return;
        ++_done;
        actInWindow(_window, false);
    }

    // Asks the window server to give the window the focus; true once it has
    // it. A window that has not taken it after a long while is acted in all
    // the same, and from then on without waiting.
    bool activated(QWidget *window)
    {
        if (QApplication::activeWindow() == window || _neverActive == window) {
            _activating = nullptr;
            return true;
        }
        if (_activating != window) {
            _activating = window;
            _activationClock.start();
            window->activateWindow();
        }
        if (_activationClock.elapsed() < kActivationBoundMs)
            return false;
        _activating = nullptr;
        _neverActive = window;
        return true;
    }

    // --- the pointer and the keys --------------------------------------------------------------

    // A click as the window server delivers it: to the window, where Qt finds
    // the widget under the point, opens context menus and closes popups.
    void click(QWidget *widget, const QPoint &pos, Qt::MouseButton button = Qt::LeftButton, bool twice = false)
    {
        QWidget *top = widget->window();
        QPointer<QWindow> window = top->windowHandle();
        if (!window)
            return;
        const QPointF local = widget->mapTo(top, pos);
        const QPointF global = window->mapToGlobal(local.toPoint());
        QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
        qt_handleMouseEvent(window, local, global, Qt::NoButton, Qt::NoButton, QEvent::MouseMove, Qt::NoModifier,
                            ++QTest::lastMouseTimestamp);
        for (int i = 0; i < (twice ? 2 : 1); ++i) {
            if (!window)
                return;
            qt_handleMouseEvent(window, local, global, button, button, QEvent::MouseButtonPress, Qt::NoModifier,
                                ++QTest::lastMouseTimestamp);
            if (!window)
                return;
            qt_handleMouseEvent(window, local, global, Qt::NoButton, button, QEvent::MouseButtonRelease,
                                Qt::NoModifier, ++QTest::lastMouseTimestamp);
        }
        QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
    }

    // The pointer moved to the point with no button held, where it rests: the
    // application's timer for its tooltip runs, and the next turn brings the
    // tooltip once the program is idle (see walk_idle.h).
    static void rest(QWidget *widget, const QPoint &pos)
    {
        QWidget *top = widget->window();
        QWindow *window = top->windowHandle();
        if (!window)
            return;
        const QPointF local = widget->mapTo(top, pos);
        QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
        qt_handleMouseEvent(window, local, window->mapToGlobal(local.toPoint()), Qt::NoButton, Qt::NoButton,
                            QEvent::MouseMove, Qt::NoModifier, ++QTest::lastMouseTimestamp);
    }

    // The widget that takes the keys of the window.
    static QWidget *keyTarget(QWidget *window)
    {
        QWidget *focus = QApplication::focusWidget();
        if (focus && focus->window() == window)
            return focus;
        return window->focusWidget() ? window->focusWidget() : window;
    }

    void key(QWidget *target, Qt::Key code, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(target, code, modifiers);
    }

    void type(QWidget *target, const QString &text)
    {
        QPointer<QWidget> guard(target);
        for (const QChar c : text) {
            if (!guard)
                return;
            const QChar upper = c.toUpper();
            const Qt::Key code = c == u' ' ? Qt::Key_Space : Qt::Key(upper.unicode());
            QTest::sendKeyEvent(QTest::Click, guard.data(), code, QString(c),
                                c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
        }
    }

    QString words()
    {
        const QStringList &list = chance(45) ? cyrillicWords() : latinWords();
        QStringList chosen;
        const int count = 1 + below(4);
        for (int i = 0; i < count; ++i)
            chosen << list[below(int(list.size()))];
        return chosen.join(u' ');
    }

    // --- what a window offers ------------------------------------------------------------------

    struct Offer
    {
        std::vector<QAbstractButton *> buttons;
        std::vector<QAbstractButton *> rail;
        std::vector<QTabBar *> tabs;
        std::vector<QAbstractItemView *> views;
        std::vector<QWidget *> fields;
        std::vector<IdeaMapCanvas *> canvases;
        std::vector<QWidget *> all;
        QMenuBar *menuBar = nullptr;
    };

    static Offer offerOf(QWidget *window)
    {
        Offer offer;
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            if (widget->window() != window || !widget->isVisible() || !widget->isEnabled())
                continue;
            offer.all.push_back(widget);
            if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
                if (button->objectName().startsWith(QLatin1String("Rail")))
                    offer.rail.push_back(button);
                else
                    offer.buttons.push_back(button);
            } else if (auto *tabs = qobject_cast<QTabBar *>(widget)) {
                offer.tabs.push_back(tabs);
            } else if (auto *view = qobject_cast<QAbstractItemView *>(widget)) {
                if (!qobject_cast<QHeaderView *>(view))
                    offer.views.push_back(view);
            } else if (qobject_cast<QLineEdit *>(widget) || qobject_cast<QPlainTextEdit *>(widget)
                       || qobject_cast<QTextEdit *>(widget) || qobject_cast<QAbstractSpinBox *>(widget)
                       || qobject_cast<QComboBox *>(widget)) {
                offer.fields.push_back(widget);
            } else if (auto *canvas = qobject_cast<IdeaMapCanvas *>(widget)) {
                offer.canvases.push_back(canvas);
            } else if (auto *bar = qobject_cast<QMenuBar *>(widget)) {
                offer.menuBar = bar;
            }
        }
        return offer;
    }

    // A widget of the list that is on the screen, tried a few times.
    template<typename T>
    T *onScreen(const std::vector<T *> &widgets)
    {
        if (widgets.empty())
            return nullptr;
        for (int i = 0; i < 8; ++i) {
            T *widget = pick(widgets);
            if (shown(widget))
                return widget;
        }
        return nullptr;
    }

    QPoint pointIn(QWidget *widget)
    {
        const QRect area = shownArea(widget);
        if (area.isEmpty())
            return widget->rect().center();
        return {area.left() + below(std::max(1, area.width())), area.top() + below(std::max(1, area.height()))};
    }

    static QPoint middleOf(QWidget *widget)
    {
        const QRect area = shownArea(widget);
        return area.isEmpty() ? widget->rect().center() : area.center();
    }

    // A row shown by the view: the viewport and the middle of the row there.
    std::optional<Spot> rowOf(QAbstractItemView *view)
    {
        QWidget *viewport = view->viewport();
        const QRect area = shownArea(viewport);
        if (area.isEmpty())
            return std::nullopt;
        std::vector<QModelIndex> rows;
        std::set<std::tuple<int, int, quintptr>> seen;
        for (int y = area.top() + 2; y < area.bottom() && rows.size() < 200; y += 6) {
            for (int x : {area.left() + area.width() / 8, area.center().x(), area.right() - area.width() / 8}) {
                const QModelIndex index = view->indexAt(QPoint(x, y));
                if (index.isValid() && seen.insert({index.row(), index.column(), index.internalId()}).second
                    && !(index.flags() == Qt::NoItemFlags))
                    rows.push_back(index);
            }
        }
        if (rows.empty())
            return std::nullopt;
        const QModelIndex index = pick(rows);
        const QRect rect = view->visualRect(index).intersected(area);
        if (rect.isEmpty())
            return std::nullopt;
        return Spot{viewport, rect.center()};
    }

    // A point of the view's viewport shown where no item is: below the last
    // row of a list, a tree or a table, right of its last column, or
    // anywhere in a view with no rows.
    std::optional<Spot> emptyOf(QAbstractItemView *view)
    {
        QWidget *viewport = view->viewport();
        const QRect area = shownArea(viewport);
        if (area.isEmpty())
            return std::nullopt;
        std::vector<QPoint> empty;
        for (int y = area.top() + 2; y < area.bottom(); y += 6) {
            for (int x : {area.left() + area.width() / 8, area.center().x(), area.right() - area.width() / 8}) {
                if (!view->indexAt(QPoint(x, y)).isValid())
                    empty.emplace_back(x, y);
            }
        }
        if (empty.empty())
            return std::nullopt;
        return Spot{viewport, pick(empty)};
    }

    // A card (or a group) of an idea map shown on its canvas, and where on it.
    std::optional<Spot> cardOf(IdeaMapCanvas *canvas, bool menu)
    {
        const IdeaMapBoardController &board = canvas->board();
        const QRectF shownArea = canvas->rect();
        std::vector<QRectF> cards;
        for (const IdeaMapCard &card : board.document().cards()) {
            const QRectF rect = IdeaMapCanvasGeometry::cardRect(card);
            const QRectF onScreen(board.view().toViewport(rect.topLeft()), board.view().toViewport(rect.bottomRight()));
            if (shownArea.contains(onScreen.center()))
                cards.push_back(rect);
        }
        if (cards.empty())
            return std::nullopt;
        const QRectF card = pick(cards);
        const QPointF at = menu ? idea_map_layout::cardMenuButton(card).center() : card.center();
        return Spot{canvas, board.view().toViewport(at).toPoint()};
    }

    // --- acting ----------------------------------------------------------------------------

    enum class Kind {
        button, rail, tab, row, rowTwice, card, cardMenu, cardTwice, field, anywhere, contextMenu, menuBar, typing,
        keys, editKeys, clipboard, closeWindow, menuCommandAndClick, rest
    };

    Kind chooseKind(bool inDialog, int stepsInDialog, int dialogLimit)
    {
        // A dialog walked long enough is closed.
        if (inDialog && stepsInDialog > dialogLimit)
            return Kind::closeWindow;
        struct Weighted
        {
            Kind kind;
            int weight;
        };
        static const Weighted mainWeights[] = {
            {Kind::button, 22}, {Kind::rail, 10},      {Kind::tab, 11},        {Kind::row, 18},    {Kind::rowTwice, 3},
            {Kind::card, 3},    {Kind::cardMenu, 4},   {Kind::cardTwice, 1},   {Kind::field, 5},   {Kind::anywhere, 4},
            {Kind::contextMenu, 7}, {Kind::menuBar, 2}, {Kind::typing, 8},     {Kind::keys, 9},    {Kind::editKeys, 10},
            {Kind::clipboard, 2}, {Kind::menuCommandAndClick, kMenuCommandAndClickWeight}, {Kind::rest, kRestWeight},
        };
        static const Weighted dialogWeights[] = {
            {Kind::button, 16}, {Kind::tab, 6},       {Kind::row, 12},        {Kind::rowTwice, 2},  {Kind::field, 10},
            {Kind::anywhere, 3}, {Kind::contextMenu, 4}, {Kind::typing, 14},   {Kind::keys, 10},     {Kind::editKeys, 16},
            {Kind::clipboard, 3}, {Kind::closeWindow, 2}, {Kind::rest, kRestWeight},
        };
        int total = 0;
        const auto weights = inDialog ? std::span<const Weighted>(dialogWeights) : std::span<const Weighted>(mainWeights);
        for (const Weighted &weighted : weights)
            total += weighted.weight;
        int roll = below(total);
        for (const Weighted &weighted : weights) {
            if (roll < weighted.weight)
                return weighted.kind;
            roll -= weighted.weight;
        }
        return Kind::keys;
    }

    void actInDialog(QWidget *dialog)
    {
        const int steps = dialog->property("zembraWalkSteps").toInt() + 1;
        dialog->setProperty("zembraWalkSteps", steps);
        if (!dialog->property("zembraWalkLimit").isValid())
            dialog->setProperty("zembraWalkLimit", 4 + below(24));
        actInWindow(dialog, true, steps, dialog->property("zembraWalkLimit").toInt());
    }

    void actInWindow(QWidget *window, bool inDialog, int stepsInDialog = 0, int dialogLimit = 0)
    {
        const Offer offer = offerOf(window);
        const QString where = inDialog ? u" in "_s + describeWindow(window) : QString();
        for (int attempt = 0; attempt < 12; ++attempt) {
            const Kind kind = chooseKind(inDialog, stepsInDialog, dialogLimit);
            if (tryKind(kind, window, offer, where, stepsInDialog - dialogLimit))
                return;
        }
        QWidget *target = keyTarget(window);
        record(QStringLiteral("key"), u"Tab in "_s + describe(target) + where);
        key(target, Qt::Key_Tab);
    }

    bool tryKind(Kind kind, QWidget *window, const Offer &offer, const QString &where, int closingTries)
    {
        switch (kind) {
        case Kind::button:
        case Kind::rail: {
            QAbstractButton *button = onScreen(kind == Kind::rail ? offer.rail : offer.buttons);
            if (!button)
                return false;
            record(kind == Kind::rail ? QStringLiteral("rail") : QStringLiteral("button"),
                   u"click "_s + describe(button) + where);
            click(button, middleOf(button));
            return true;
        }
        case Kind::tab: {
            QTabBar *tabs = onScreen(offer.tabs);
            if (!tabs || tabs->count() == 0)
                return false;
            const int index = below(tabs->count());
            if (!tabs->isTabEnabled(index) || !tabs->isTabVisible(index))
                return false;
            record(QStringLiteral("tab"), u"tab \""_s + tabs->tabText(index) + u"\" of "_s + describe(tabs) + where);
            click(tabs, tabs->tabRect(index).center());
            return true;
        }
        case Kind::row:
        case Kind::rowTwice: {
            QAbstractItemView *view = onScreen(offer.views);
            if (!view)
                return false;
            const std::optional<Spot> row = rowOf(view);
            if (!row)
                return false;
            const QModelIndex index = view->indexAt(row->pos);
            record(QStringLiteral("row"), QStringLiteral("%1 row \"%2\" of %3%4")
                                              .arg(kind == Kind::row ? QStringLiteral("click") : QStringLiteral("double-click"),
                                                   index.data().toString().simplified().left(40), describe(view), where));
            click(row->widget, row->pos, Qt::LeftButton, kind == Kind::rowTwice);
            return true;
        }
        case Kind::card:
        case Kind::cardMenu:
        case Kind::cardTwice: {
            IdeaMapCanvas *canvas = onScreen(offer.canvases);
            if (!canvas)
                return false;
            const std::optional<Spot> card = cardOf(canvas, kind == Kind::cardMenu);
            if (!card)
                return false;
            record(QStringLiteral("card"),
                   QStringLiteral("%1 an idea-map card at (%2, %3)")
                       .arg(kind == Kind::card       ? QStringLiteral("click")
                            : kind == Kind::cardMenu ? QStringLiteral("click the ⋮ of")
                                                     : QStringLiteral("double-click"))
                       .arg(card->pos.x())
                       .arg(card->pos.y()));
            click(card->widget, card->pos, Qt::LeftButton, kind == Kind::cardTwice);
            return true;
        }
        case Kind::field:
        case Kind::anywhere: {
            QWidget *widget = onScreen(kind == Kind::field ? offer.fields : offer.all);
            if (!widget)
                return false;
            const QPoint at = pointIn(widget);
            // Now and then the middle button, which pastes the selection.
            const bool middle = kind == Kind::field && chance(10);
            record(QStringLiteral("click"), QStringLiteral("%1 %2 at (%3, %4)%5")
                                                .arg(middle ? QStringLiteral("middle-click") : QStringLiteral("click"),
                                                     describe(widget))
                                                .arg(at.x())
                                                .arg(at.y())
                                                .arg(where));
            click(widget, at, middle ? Qt::MiddleButton : Qt::LeftButton);
            return true;
        }
        case Kind::contextMenu: {
            std::optional<Spot> spot;
            const int roll = below(100);
            if (roll < 45) {
                if (QAbstractItemView *view = onScreen(offer.views))
                    spot = rowOf(view);
            } else if (roll < 60) {
                if (IdeaMapCanvas *canvas = onScreen(offer.canvases))
                    spot = cardOf(canvas, false);
            }
            if (!spot) {
                QWidget *widget = onScreen(offer.all);
                if (!widget)
                    return false;
                spot = Spot{widget, pointIn(widget)};
            }
            record(QStringLiteral("context menu"), QStringLiteral("right-click %1 at (%2, %3)%4")
                                                       .arg(describe(spot->widget))
                                                       .arg(spot->pos.x())
                                                       .arg(spot->pos.y())
                                                       .arg(where));
            click(spot->widget, spot->pos, Qt::RightButton);
            return true;
        }
        case Kind::menuBar: {
            QMenuBar *bar = offer.menuBar;
            if (!bar || !shown(bar))
                return false;
            std::vector<QAction *> menus;
            for (QAction *action : bar->actions()) {
                if (action->menu() && action->isVisible() && action->isEnabled())
                    menus.push_back(action);
            }
            if (menus.empty())
                return false;
            QAction *menu = pick(menus);
            record(QStringLiteral("menu bar"), u"open the menu \""_s + menu->text() + u'"');
            click(bar, bar->actionGeometry(menu).center());
            return true;
        }
        case Kind::menuCommandAndClick: {
            // A menu command on its way through the channel, and a click that
            // opens a dialog before the App has taken it: the command arrives
            // while the dialog runs.
            QMenuBar *bar = offer.menuBar;
            if (!bar || !shown(bar))
                return false;
            std::vector<QAction *> items;
            const std::function<void(const QList<QAction *> &)> collect = [&](const QList<QAction *> &actions) {
                for (QAction *action : actions) {
                    if (!action->isVisible() || !action->isEnabled() || action->isSeparator() || forbidden(action))
                        continue;
                    if (action->menu())
                        collect(action->menu()->actions());
                    else
                        items.push_back(action);
                }
            };
            collect(bar->actions());
            // Buttons whose text ends in an ellipsis open a dialog; any other
            // may as well.
            std::vector<QAbstractButton *> opening;
            for (QAbstractButton *button : offer.buttons) {
                const QString text = button->text().trimmed();
                if (shown(button) && (text.endsWith(u'…') || text.endsWith(QLatin1String("..."))))
                    opening.push_back(button);
            }
            QAbstractButton *button = !opening.empty() && chance(60) ? pick(opening) : onScreen(offer.buttons);
            if (items.empty() || !button)
                return false;
            QAction *item = pick(items);
            record(QStringLiteral("menu command and click"),
                   u"choose \""_s + item->text().simplified() + u"\" of the menu bar and, before its command arrives, click "_s
                       + describe(button) + where);
            item->trigger();
            click(button, middleOf(button));
            return true;
        }
        case Kind::typing: {
            QWidget *target = keyTarget(window);
            // Often into a field clicked first, as a user starts typing.
            QString first;
            if (chance(30)) {
                if (QWidget *field = onScreen(offer.fields)) {
                    first = u"click "_s + describe(field) + u", then "_s;
                    click(field, pointIn(field));
                    target = keyTarget(window);
                }
            }
            const QString text = words();
            record(QStringLiteral("typing"), first + u"type \""_s + text + u"\" into "_s + describe(target) + where);
            type(target, text + (chance(20) ? QStringLiteral(" ") : QString()));
            return true;
        }
        case Kind::keys: {
            struct Named
            {
                Qt::Key code;
                Qt::KeyboardModifiers modifiers;
                const char *name;
            };
            static const Named keys[] = {
                {Qt::Key_Return, Qt::NoModifier, "Enter"},     {Qt::Key_Return, Qt::NoModifier, "Enter"},
                {Qt::Key_Escape, Qt::NoModifier, "Escape"},    {Qt::Key_Tab, Qt::NoModifier, "Tab"},
                {Qt::Key_Tab, Qt::NoModifier, "Tab"},          {Qt::Key_Backtab, Qt::ShiftModifier, "Shift+Tab"},
                {Qt::Key_Delete, Qt::NoModifier, "Delete"},    {Qt::Key_Backspace, Qt::NoModifier, "Backspace"},
                {Qt::Key_Up, Qt::NoModifier, "Up"},            {Qt::Key_Down, Qt::NoModifier, "Down"},
                {Qt::Key_Left, Qt::NoModifier, "Left"},        {Qt::Key_Right, Qt::NoModifier, "Right"},
                {Qt::Key_Space, Qt::NoModifier, "Space"},      {Qt::Key_Home, Qt::NoModifier, "Home"},
                {Qt::Key_End, Qt::NoModifier, "End"},          {Qt::Key_PageDown, Qt::NoModifier, "PageDown"},
                {Qt::Key_Down, Qt::ShiftModifier, "Shift+Down"},
            };
            const Named &chosen = keys[below(int(std::size(keys)))];
            QWidget *target = keyTarget(window);
            record(QStringLiteral("key"), QString::fromLatin1(chosen.name) + u" in "_s + describe(target) + where);
            key(target, chosen.code, chosen.modifiers);
            return true;
        }
        case Kind::editKeys: {
            struct Named
            {
                Qt::Key code;
                Qt::KeyboardModifiers modifiers;
                const char *name;
            };
            static const Named keys[] = {
                {Qt::Key_Z, Qt::ControlModifier, "Ctrl+Z"},
                {Qt::Key_Y, Qt::ControlModifier, "Ctrl+Y"},
                {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+Z"},
                {Qt::Key_X, Qt::ControlModifier, "Ctrl+X"},
                {Qt::Key_C, Qt::ControlModifier, "Ctrl+C"},
                {Qt::Key_V, Qt::ControlModifier, "Ctrl+V"},
                {Qt::Key_V, Qt::ControlModifier, "Ctrl+V"},
                {Qt::Key_V, Qt::ControlModifier, "Ctrl+V"},
                {Qt::Key_A, Qt::ControlModifier, "Ctrl+A"},
            };
            const Named &chosen = keys[below(int(std::size(keys)))];
            // Often in a field clicked first, as a user pastes into it.
            QString first;
            if (chance(40)) {
                if (QWidget *field = onScreen(offer.fields)) {
                    first = u"click "_s + describe(field) + u", then "_s;
                    click(field, pointIn(field));
                }
            }
            QWidget *target = keyTarget(window);
            const QClipboard *clipboard = QGuiApplication::clipboard();
            const QMimeData *offered = clipboard->mimeData();
            const QString holding = offered && !offered->formats().isEmpty() ? QStringLiteral("holding text")
                                                                             : QStringLiteral("empty");
            record(QStringLiteral("edit key"), first + QString::fromLatin1(chosen.name) + u" in "_s + describe(target) + where
                                                   + u" (clipboard "_s + holding + u')');
            key(target, chosen.code, chosen.modifiers);
            return true;
        }
        case Kind::rest: {
            // Most often on a list, a tree or a table: on a row, or on the
            // view's empty space, where the pointer rests on no item.
            std::optional<Spot> spot;
            QString on;
            const int roll = below(100);
            if (roll < 70) {
                if (QAbstractItemView *view = onScreen(offer.views)) {
                    if (chance(50)) {
                        spot = emptyOf(view);
                        on = u"the empty space of "_s + describe(view);
                    }
                    if (!spot) {
                        spot = rowOf(view);
                        if (spot)
                            on = u"row \""_s + view->indexAt(spot->pos).data().toString().simplified().left(40)
                                 + u"\" of "_s + describe(view);
                    }
                }
            } else if (roll < 80) {
                if (IdeaMapCanvas *canvas = onScreen(offer.canvases)) {
                    spot = cardOf(canvas, chance(50));
                    on = u"an idea-map card"_s;
                }
            }
            if (!spot) {
                QWidget *widget = onScreen(offer.all);
                if (!widget)
                    return false;
                spot = Spot{widget, pointIn(widget)};
                on = describe(widget);
            }
            record(QStringLiteral("rest"), QStringLiteral("rest the pointer on %1 at (%2, %3) for a tooltip%4")
                                               .arg(on)
                                               .arg(spot->pos.x())
                                               .arg(spot->pos.y())
                                               .arg(where));
            rest(spot->widget, spot->pos);
            return true;
        }
        case Kind::clipboard: {
            QClipboard *clipboard = QGuiApplication::clipboard();
            if (chance(55)) {
                record(QStringLiteral("clipboard"), QStringLiteral("empty the clipboard (no owner, no formats)"));
                clipboard->clear();
            } else {
                const QString text = words();
                record(QStringLiteral("clipboard"), u"put \""_s + text + u"\" on the clipboard"_s);
                clipboard->setText(text);
            }
            return true;
        }
        case Kind::closeWindow: {
            auto *dialog = qobject_cast<QDialog *>(window);
            if (closingTries > 3 || !dialog) {
                record(QStringLiteral("close"), u"close "_s + describeWindow(window) + u" (the test closes it)"_s);
                if (dialog)
                    dialog->reject();
                else
                    window->close();
                return true;
            }
            if (QAbstractButton *button = test::closeButtonOf(dialog, shown); button && chance(50)) {
                record(QStringLiteral("close"), u"close with "_s + describe(button) + where);
                click(button, middleOf(button));
                return true;
            }
            QWidget *target = keyTarget(window);
            record(QStringLiteral("close"), u"Escape in "_s + describe(target) + where + u" to close it"_s);
            key(target, Qt::Key_Escape);
            return true;
        }
        }
        return false;
    }

    void actInPopup(QWidget *popup)
    {
        if (auto *menu = qobject_cast<QMenu *>(popup)) {
            std::vector<QAction *> entries;
            for (QAction *action : menu->actions()) {
                if (action->isVisible() && action->isEnabled() && !action->isSeparator() && !forbidden(action)
                    && !menu->actionGeometry(action).isEmpty())
                    entries.push_back(action);
            }
            if (entries.empty() || chance(12)) {
                record(QStringLiteral("menu"), u"Escape in the menu "_s + describe(menu));
                key(menu, Qt::Key_Escape);
                return;
            }
            QAction *entry = pick(entries);
            record(QStringLiteral("menu"), u"choose \""_s + entry->text().simplified() + u"\" in the menu "_s + describe(menu));
            click(menu, menu->actionGeometry(entry).center());
            return;
        }
        // A drop-down list's popup, a completer or a popup of the App's own.
        if (chance(15)) {
            record(QStringLiteral("menu"), u"Escape in the popup "_s + describe(popup));
            key(keyTarget(popup), Qt::Key_Escape);
            return;
        }
        for (QAbstractItemView *view : popup->findChildren<QAbstractItemView *>()) {
            if (!shown(view))
                continue;
            if (const std::optional<Spot> row = rowOf(view)) {
                record(QStringLiteral("menu"), u"choose \""_s + view->indexAt(row->pos).data().toString().simplified().left(40)
                                                   + u"\" in the popup "_s + describe(popup));
                click(row->widget, row->pos);
                return;
            }
        }
        actInWindow(popup, true, 0, 1000);
    }

    // File panels stay in the test's folder: a save panel that starts there
    // is sometimes accepted with its suggested name; any other is refused.
    void answerFilePanel(QFileDialog *panel)
    {
        const QString folder = QDir(panel->directory()).canonicalPath();
        const bool inside = !folder.isEmpty() && (folder + u'/').startsWith(_ownFolder + u'/');
        if (panel->acceptMode() == QFileDialog::AcceptSave && inside && chance(40)) {
            if (auto *name = panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")); name && shown(name)) {
                record(QStringLiteral("file panel"), u"save as \""_s + name->text() + u"\" in the test's folder ("_s
                                                         + panel->windowTitle() + u')');
                key(name, Qt::Key_Return);
                return;
            }
        }
        record(QStringLiteral("file panel"), u"refuse the file panel \""_s + panel->windowTitle() + u'"');
        panel->reject();
    }

    AppDelegate *_delegate;
    MainWindow *_window;
    QPointer<ZembraHome> _home;
    // The book the walk was started on, as a canonical path.
    QString _book;
    std::mt19937 _random;
    int _actions;
    QString _ownFolder;
    walk_idle::TurnAnchor _anchor;
    QEventLoop *_loop = nullptr;
    // Watches the turns while the walk runs.
    walk_idle::TurnWatch *_turnWatch = nullptr;
    QSet<QAction *> _forbidden;
    std::map<QString, int> _counts;
    int _done = 0;
    // Actions chosen while the walk's own book was open.
    int _onBook = 0;
    // Actions since the walk left its book, and how many it takes there.
    int _awayActions = 0;
    int _awayLimit = 0;
    int _bookCheckedAt = -1;
    int _keyboardCheckedAt = -1;
    // The last action the walk chose, and every turn that found the main
    // window's keys held by no widget of it.
    QString _lastAction;
    QStringList _keyboardFailures;
    int _depth = 0;
    walk_idle::MessagePacer _messages;
    walk_idle::Idleness _idleness{[this] { return jobsRunning(); }, [this](const QString &why) { giveUp(why); }};
    QElapsedTimer _closingClock;
    // The window asked for the focus, and since when.
    QPointer<QWidget> _activating;
    QElapsedTimer _activationClock;
    // A window that did not take the focus when asked: acted in without it.
    QPointer<QWidget> _neverActive;
    const bool _verbose = qEnvironmentVariableIntValue("ZEMBRA_WALK_VERBOSE") == 1;
};

// Qt's warnings of a painter refused or used unstarted: a window painted
// again while it is painting (a synchronous repaint, a grab or a nested event
// loop started from inside a paint), or two painters on one picture. Each
// fails the walk; the first prints the actions that led to it.
bool painterWarning(const QString &message)
{
    return message.startsWith(QLatin1String("QPainter::")) || message.contains(QLatin1String("Painter not active"))
           || message.startsWith(QLatin1String("QWidget::repaint: Recursive repaint"));
}

std::mutex g_painterWarningsMutex;
QStringList g_painterWarnings;

// Keeps the log readable: a key the focused widget ignores is an ordinary
// outcome of a walk, not worth a line each time.
QtMessageHandler g_previousHandler = nullptr;
void quieterMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message == QLatin1String("Keyboard event not accepted by receiving widget"))
        return;
    if (type == QtWarningMsg && painterWarning(message)) {
        bool first = false;
        {
            const std::lock_guard lock(g_painterWarningsMutex);
            first = g_painterWarnings.isEmpty();
            g_painterWarnings.append(message);
        }
        if (first) {
            std::fprintf(stderr, "\nthe random walk sees a painter warning: %s\n", qPrintable(message));
            walk_log::print();
        }
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

QStringList takePainterWarnings()
{
    const std::lock_guard lock(g_painterWarningsMutex);
    return std::exchange(g_painterWarnings, {});
}

// Answers every link the program opens, so that none reaches a browser.
class LinkSink : public QObject
{
    Q_OBJECT
public:
    int opened = 0;
public slots:
    void openUrl(const QUrl &) { ++opened; }
};

class RandomWalkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "needs an X server: run it through tests/dialogs/run_on_x_server.sh";
        ASSERT_TRUE(dir.isValid());
        folder = QDir(dir.path()).canonicalPath();
        // The program's home, documents and settings are the test's own.
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR"})
            saved.emplace_back(name, qgetenv(name));
        qputenv("HOME", QFile::encodeName(folder));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder + QStringLiteral("/.config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(folder + QStringLiteral("/.local/share")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(folder + QStringLiteral("/.cache")));
        qunsetenv("XDG_DOCUMENTS_DIR");
        QDir(folder).mkpath(QStringLiteral("Documents"));
        settings = test::useTemporarySettings();
        test::useLibraryWithSlidesSeen(dir.filePath(QStringLiteral("library")));
        // File panels of Qt's own, whatever the desktop.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
        // No request leaves the machine: every connection goes to a proxy
        // here that hangs up at once.
        ASSERT_TRUE(proxy.listen(QHostAddress::LocalHost));
        QObject::connect(&proxy, &QTcpServer::newConnection, &proxy, [this] {
            while (QTcpSocket *socket = proxy.nextPendingConnection()) {
                socket->abort();
                socket->deleteLater();
            }
        });
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.serverPort()));
        for (const char *scheme : {"http", "https", "mailto", "file", "ftp"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &links, "openUrl");
        takePainterWarnings();
        g_previousHandler = qInstallMessageHandler(quieterMessages);
    }

    void TearDown() override
    {
        delegate.reset();
        qInstallMessageHandler(g_previousHandler);
        g_previousHandler = nullptr;
        for (const char *scheme : {"http", "https", "mailto", "file", "ftp"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, false);
        setDatabaseFolderOverride(QString());
        for (const auto &[name, value] : saved) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
        QGuiApplication::clipboard()->clear();
        test::settle();
    }

    // Starts the program on the book and walks it.
    void walk(const QString &bookName, const QString &book)
    {
        delegate = test::launchRealWindow({book});
        MainWindow *window = delegate->mainWindow();
        ASSERT_TRUE(test::waitUntil(
            [&] {
                auto *rail = window->findChild<QAbstractButton *>(QStringLiteral("RailMode_editor"));
                return rail && rail->isVisible() && rail->isEnabled() && QApplication::activeWindow() == window;
            },
            120'000))
            << "the book never opened";
        // A fresh session, as a user's first: nothing was ever copied.
        QGuiApplication::clipboard()->clear();

        const unsigned seed = walkSeed();
        const int actions = environmentNumber("ZEMBRA_WALK_ACTIONS", kDefaultActions);
        std::printf("random walk of %s: seed %u, %d actions\n", qPrintable(bookName), seed, actions);
        std::fflush(stdout);
        walk_log::begin(bookName, seed, actions);
        QElapsedTimer clock;
        clock.start();
        RandomWalk walker(delegate.get(), book, seed, actions, folder);
        walker.run();

        QString counts;
        for (const auto &[kind, count] : walker.counts())
            counts += QStringLiteral(", %1 %2").arg(count).arg(kind);
        std::printf("walked %s: %d actions%s; %d links held back; %d actions on its own book; %lld s\n",
                    qPrintable(bookName), walker.actionsRun(), qPrintable(counts), links.opened,
                    walker.actionsOnBook(), clock.elapsed() / 1000);
        std::fflush(stdout);

        // After every action a widget of the main window held the keys.
        EXPECT_TRUE(walker.keyboardFailures().isEmpty())
            << walker.keyboardFailures().size() << " actions left the keys in no widget; "
            << walker.keyboardFailures().mid(0, 5).join(QStringLiteral("; ")).toStdString();

        // The window is still there, showing the App.
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->appContent() && window->appContent()->isVisible());

        // The end: the window goes without a quit, as when the desktop takes
        // it down; what was typed last is in the file.
        const std::optional<EndingTyped> typed = walker.prepareEnding();
        delegate.reset();
        if (typed) {
            EXPECT_TRUE(fileHolds(typed->book, typed->words))
                << "the words typed into " << typed->field.toStdString() << " before the window went, \""
                << typed->words.toStdString() << "\", are not in " << typed->book.toStdString();
        }
        // Nothing painted into a window already being painted, to the end.
        const QStringList painterWarnings = takePainterWarnings();
        EXPECT_TRUE(painterWarnings.isEmpty())
            << painterWarnings.size() << " painter warnings, the first: " << painterWarnings.value(0).toStdString();
        if (HasFailure())
            walk_log::print();
        walk_log::end();
    }

    // Whether any text of the book file holds the words.
    static bool fileHolds(const QString &book, const QString &words)
    {
        SQLite::Database file(book.toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement tables(file, "SELECT name FROM sqlite_master WHERE type = 'table'");
        std::vector<std::string> names;
        while (tables.executeStep())
            names.push_back(tables.getColumn(0).getString());
        const std::string pattern = "%" + words.toStdString() + "%";
        for (const std::string &table : names) {
            SQLite::Statement columns(file, "SELECT name FROM pragma_table_info(?)");
            columns.bind(1, table);
            while (columns.executeStep()) {
                const std::string column = columns.getColumn(0).getString();
                SQLite::Statement found(file, "SELECT 1 FROM \"" + table + "\" WHERE CAST(\"" + column
                                                  + "\" AS TEXT) LIKE ? LIMIT 1");
                found.bind(1, pattern);
                if (found.executeStep())
                    return true;
            }
        }
        return false;
    }

    QTemporaryDir dir;
    QString folder;
    std::vector<std::pair<const char *, QByteArray>> saved;
    std::unique_ptr<QTemporaryDir> settings;
    QTcpServer proxy;
    LinkSink links;
    std::unique_ptr<AppDelegate> delegate;
};

} // namespace

// A demo book with a little of everything: chapters and drafts, cast and
// places, relationships, a plot grid, an idea map and collections.
TEST_F(RandomWalkTest, SmallBook)
{
    const QString book = folder + QStringLiteral("/Documents/gift.zembra");
    {
        LibraryDatabase library;
        ProjectLifecycleService lifecycle(library);
        for (const BundledDemoEntry &demo : bundledDemos(false)) {
            if (demo.demo == BundledDemo::giftOfMagi)
                lifecycle.installBundledProject(loadBundledAsset(demo.assetPath), book)->close();
        }
        library.close();
    }
    walk(QStringLiteral("small"), book);
}

// A long book of chapters and scenes, half of it in Russian, with markup and
// slips for the checks to find.
TEST_F(RandomWalkTest, LongBook)
{
    const QString book = folder + QStringLiteral("/Documents/long.zembra");
    bench::BookOptions options;
    options.chapters = 24;
    options.scenesPerChapter = 6;
    options.totalWords = environmentNumber("ZEMBRA_WALK_WORDS", int(kDefaultLongBookWords));
    options.halfRussian = true;
    options.markupWithSlips = true;
    bench::generateBookFile(book, options);
    walk(QStringLiteral("long"), book);
}

#include "random_walk_test.moc"
