#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace SQLite { class Database; }

namespace zembra {

class SqlRow;

// One known project of the library: a path and a title, nothing of its content.
struct LibraryProject
{
    qint64 id = 0;
    QString title;
    QString filePath;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;
    std::optional<qint64> lastOpenedAt;
    std::optional<qint64> archivedAt;

    static LibraryProject fromMap(const SqlRow &row);
    bool operator==(const LibraryProject &) const = default;
};

// The application-wide database "library.sqlite": the projects the user has
// opened or created, and the preferences as text key/value pairs. One
// connection per instance, opened on first use; closing one instance never
// closes another's connection.
class LibraryDatabase
{
public:
    using Clock = std::function<qint64()>;

    static constexpr int schemaVersion = 2;
    static constexpr const char *fileName = "library.sqlite";

    // folder: where library.sqlite and the application's other databases
    // live; the per-user folder (databaseFolder()) when empty.
    explicit LibraryDatabase(QString folder = QString());
    ~LibraryDatabase();
    LibraryDatabase(const LibraryDatabase &) = delete;
    LibraryDatabase &operator=(const LibraryDatabase &) = delete;

    // The open connection; opens (and creates or upgrades) library.sqlite in
    // the databases folder on first use. A file of a newer version, or a
    // non-empty database that is not a library, is refused with StateError
    // and left untouched; nothing is cached after a failure.
    SQLite::Database &database();
    bool isOpen() const { return m_connection != nullptr; }
    // The full path of fileName in this library's folder (created when
    // missing); the installed user guide lives beside the library.
    QString pathInFolder(const QString &fileName) const;
    void close();

    // The listed (not archived) projects, the most recently opened first;
    // projects never opened follow, the most recently changed first.
    std::vector<LibraryProject> listProjects();
    // Adds the project, or renames it and brings it back into the list when
    // its path is known already; answers the entry's id.
    qint64 registerProject(const QString &filePath, const QString &title);
    void markProjectOpenedByPath(const QString &filePath);
    // Removes the entry from the list; the project file is not touched.
    void archiveProject(qint64 id);

    std::optional<QString> getPreference(const QString &key);
    void setPreference(const QString &key, const QString &value);

    // Milliseconds since the epoch, taken once per operation.
    qint64 _now() const;
    void setClock(Clock clock) { m_clock = std::move(clock); }

private:
    std::unique_ptr<SQLite::Database> openConnection();
    static void createSchema(SQLite::Database &db);
    static void _createPreferencesSchema(SQLite::Database &db);

    QString m_folder;
    std::unique_ptr<SQLite::Database> m_connection;
    Clock m_clock;
};

// Every preference key of the application.
namespace preference_keys {
inline constexpr const char *appLanguage = "app.language";
inline constexpr const char *themeMode = "appearance.theme_mode";
inline constexpr const char *themePalette = "appearance.theme_palette";
inline constexpr const char *editorLineHeight = "editor.line_height";
inline constexpr const char *editorParagraphSpacing = "editor.paragraph_spacing";
inline constexpr const char *editorTextScale = "editor.text_scale";
inline constexpr const char *welcomeSeenIds = "onboarding.welcome_seen_ids";
inline constexpr const char *guideOpened = "onboarding.guide_opened.v1";
} // namespace preference_keys

} // namespace zembra
