/*
 * Gives each window command one fixed text, so that a misspelled constant stops the build where a
 * misspelled literal would merely match nothing at run time. Each text repeats the name of its
 * constant, and no two are equal; a new id must keep the texts distinct to stay unambiguous. The
 * constants are plain pointers to literals, so == between two of them compares addresses, and text
 * has to be compared as text.
 */
#pragma once

// The ids of the window's commands in the CommandRegistry, shared by the
// controllers that register them and the controls that run them.
namespace zembra::command_ids {

// The menu bar's commands.
inline constexpr const char *settings = "settings";
inline constexpr const char *newProject = "newProject";
inline constexpr const char *openProject = "openProject";
inline constexpr const char *openDemoBooks = "openDemoBooks";
inline constexpr const char *save = "save";
inline constexpr const char *exportMarkdown = "exportMarkdown";
inline constexpr const char *exportText = "exportText";
inline constexpr const char *exportDocx = "exportDocx";
inline constexpr const char *exportEpub = "exportEpub";
inline constexpr const char *exportPdf = "exportPdf";
inline constexpr const char *undo = "undo";
inline constexpr const char *redo = "redo";
inline constexpr const char *cut = "cut";
// Also the beginning of "copySectionAsText" below, so ids have to be matched whole, never by
// prefix. The enclosing namespace keeps the short name apart from std::copy.
inline constexpr const char *copy = "copy";
inline constexpr const char *paste = "paste";
inline constexpr const char *selectAll = "selectAll";
inline constexpr const char *findReplace = "findReplace";
inline constexpr const char *toggleStructure = "toggleStructure";
inline constexpr const char *toggleFocusMode = "toggleFocusMode";
inline constexpr const char *whatsNew = "whatsNew";

// The app bar's commands beyond the menu bar's.
inline constexpr const char *importManuscript = "importManuscript";
inline constexpr const char *backupProject = "backupProject";
inline constexpr const char *showBackupManager = "showBackupManager";
inline constexpr const char *showTrash = "showTrash";
inline constexpr const char *showWritingGoals = "showWritingGoals";
inline constexpr const char *showManuscriptCheck = "showManuscriptCheck";
inline constexpr const char *showFullBookPreview = "showFullBookPreview";
inline constexpr const char *showAiSettings = "showAiSettings";
inline constexpr const char *previousNode = "previousNode";
inline constexpr const char *nextNode = "nextNode";
inline constexpr const char *appearanceSettings = "appearanceSettings";
inline constexpr const char *languageSettings = "languageSettings";

// The selected section's AI commands.
inline constexpr const char *reviseSectionWithAi = "reviseSectionWithAi";
inline constexpr const char *exportSectionForAi = "exportSectionForAi";
inline constexpr const char *importSectionFromAi = "importSectionFromAi";

// The editor's commands on the selected section.
inline constexpr const char *createVersion = "createVersion";
inline constexpr const char *compareVersions = "compareVersions";
// The id names a switch and carries no target state, whereas
// ProjectSessionController::setVersionLocked takes the wanted state and the version as arguments.
inline constexpr const char *toggleVersionLock = "toggleVersionLock";
// Only text, despite sharing its name with ProjectSessionController::addVersionComment: the
// comment's body and anchor are not part of the id.
inline constexpr const char *addVersionComment = "addVersionComment";
inline constexpr const char *insertProjectImage = "insertProjectImage";
inline constexpr const char *copySectionAsText = "copySectionAsText";
inline constexpr const char *checkSection = "checkSection";

} // namespace zembra::command_ids
