/*
 * Defines the SQLite tables and indexes of a book's project file. createSchema builds the core
 * tables for the project, its tree of nodes and their versions, then calls the other functions,
 * which add tables that refer back to that core. Rules that span rows live in the database itself:
 * CHECK constraints hold single-row tables to one row, partial unique indexes allow at most one
 * flagged row, and foreign keys remove or detach dependent rows. The foreign key actions run only
 * on a connection with enforcement turned on, which none of these functions does. None of them
 * opens a transaction either, so a failure halfway is undone only by the caller's.
 */
#include "data/store/project_schema.h"

#include <SQLiteCpp/Database.h>

namespace zembra {

// The three core tables are created without IF NOT EXISTS, so running this on a file that already
// has them makes exec throw before any later step runs.
void createSchema(SQLite::Database &db)
{
    // project_metadata holds one row: a second with id 1 breaks the primary key, one with id 2
    // breaks the CHECK. Deleting a node cascades through parent_id to its whole subtree, and from
    // there to the versions. trash_root_id has no REFERENCES, so no delete clears it.
    // one_current_version_per_node indexes only rows with is_current = 1: a node may have many old
    // versions, or no current one, but not two current. SQLite checks this row by row, so code
    // that switches versions must clear the old flag before it sets the new one.
    db.exec(R"sql(
CREATE TABLE project_metadata (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  project_uuid TEXT NOT NULL UNIQUE,
  title TEXT NOT NULL,
  subtitle TEXT,
  description TEXT,
  genre TEXT,
  language_code TEXT NOT NULL DEFAULT 'ru',
  writing_mood TEXT NOT NULL DEFAULT 'neutral',
  status TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  archived_at INTEGER
);
CREATE TABLE book_nodes (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  node_uuid TEXT NOT NULL UNIQUE,
  parent_id INTEGER REFERENCES book_nodes(id) ON DELETE CASCADE,
  node_type TEXT NOT NULL,
  title TEXT NOT NULL,
  summary TEXT,
  position INTEGER NOT NULL,
  include_in_export INTEGER NOT NULL DEFAULT 1,
  include_title_in_export INTEGER NOT NULL DEFAULT 1,
  start_on_new_page INTEGER NOT NULL DEFAULT 0,
  status TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  trashed_at INTEGER,
  trash_root_id INTEGER,
  target_word_count INTEGER
);
CREATE TABLE node_versions (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  node_id INTEGER NOT NULL REFERENCES book_nodes(id) ON DELETE CASCADE,
  label TEXT NOT NULL,
  content TEXT NOT NULL DEFAULT '',
  change_note TEXT,
  source TEXT NOT NULL,
  word_count INTEGER NOT NULL DEFAULT 0,
  character_count INTEGER NOT NULL DEFAULT 0,
  is_current INTEGER NOT NULL DEFAULT 0,
  locked INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE UNIQUE INDEX one_current_version_per_node ON node_versions(node_id) WHERE is_current = 1;
CREATE INDEX book_nodes_parent ON book_nodes(parent_id);
CREATE INDEX book_nodes_trash ON book_nodes(trashed_at, trash_root_id);
CREATE INDEX node_versions_node ON node_versions(node_id);
)sql");
    // The order puts referenced tables first: idea map cards point at planning items and images,
    // so both precede createIdeaMapSchema. The character tables and the idea map groups are not
    // called here because createPlanningSchema and createIdeaMapSchema create them.
    createPlanningSchema(db);
    createWritingGoalsSchema(db);
    createVersionCommentsSchema(db);
    createImagesSchema(db);
    createPublishingPackageSchema(db);
    createIdeaMapSchema(db);
    createCollectionsSchema(db);
    createAiAudienceReportsSchema(db);
}

// Items of every type share one table, told apart by item_type; what has no column of its own can
// go into attributes_json, which starts as an empty JSON object.
void createPlanningSchema(SQLite::Database &db)
{
    // The primary key of node_planning_links allows one link, and so one plot_note, per node and
    // item. Its index leads with node_id and cannot serve a search by item alone, so
    // node_planning_links_item covers that, including the search a cascade from planning_items
    // makes.
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS planning_items (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  item_type TEXT NOT NULL,
  name TEXT NOT NULL,
  summary TEXT,
  details TEXT,
  attributes_json TEXT NOT NULL DEFAULT '{}',
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS node_planning_links (
  node_id INTEGER NOT NULL REFERENCES book_nodes(id) ON DELETE CASCADE,
  item_id INTEGER NOT NULL REFERENCES planning_items(id) ON DELETE CASCADE,
  plot_note TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY (node_id, item_id)
);
CREATE INDEX IF NOT EXISTS planning_items_type ON planning_items(item_type);
CREATE INDEX IF NOT EXISTS node_planning_links_item ON node_planning_links(item_id);
)sql");
    // Runs last because both character tables refer to planning_items.
    createCharacterTables(db);
}

// Characters have no table of their own: the ids point at planning_items, and no constraint checks
// that the item is of a character type, so that is up to the code that writes the rows.
void createCharacterTables(SQLite::Database &db)
{
    // UNIQUE covers the ordered pair: with (3, 7) stored, a second (3, 7) is refused, while (7, 3)
    // counts as a different row. The unique index leads with character_a_id, so finding a
    // character on the other side needs character_relationships_b.
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS character_relationships (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  character_a_id INTEGER NOT NULL REFERENCES planning_items(id) ON DELETE CASCADE,
  character_b_id INTEGER NOT NULL REFERENCES planning_items(id) ON DELETE CASCADE,
  label TEXT NOT NULL,
  details TEXT,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  UNIQUE(character_a_id, character_b_id)
);
CREATE TABLE IF NOT EXISTS character_arc_points (
  node_id INTEGER NOT NULL REFERENCES book_nodes(id) ON DELETE CASCADE,
  character_id INTEGER NOT NULL REFERENCES planning_items(id) ON DELETE CASCADE,
  note TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY (node_id, character_id)
);
CREATE INDEX IF NOT EXISTS character_relationships_b ON character_relationships(character_b_id);
CREATE INDEX IF NOT EXISTS character_arc_character ON character_arc_points(character_id);
)sql");
}

void createWritingGoalsSchema(SQLite::Database &db)
{
    // writing_goals is a single row whose targets and deadline may each be NULL. A session whose
    // node is deleted stays with node_id set to NULL, so the words counted for its day are not
    // lost. The index gives one day's sessions in order of their last update.
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS writing_goals (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  target_word_count INTEGER,
  daily_word_target INTEGER,
  deadline_at INTEGER,
  updated_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS writing_sessions (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  node_id INTEGER REFERENCES book_nodes(id) ON DELETE SET NULL,
  day_key TEXT NOT NULL,
  started_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  words_added INTEGER NOT NULL DEFAULT 0,
  characters_added INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS writing_sessions_day ON writing_sessions(day_key, updated_at);
)sql");
}

void createVersionCommentsSchema(SQLite::Database &db)
{
    // A comment belongs to one version, not to the node, so it goes when that version is deleted,
    // or when the node takes its versions with it. The anchor columns may be NULL, which allows a
    // comment tied to no passage. For one version the index lists unresolved comments (0) before
    // resolved ones (1), each group by creation time.
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS version_comments (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  version_id INTEGER NOT NULL REFERENCES node_versions(id) ON DELETE CASCADE,
  body TEXT NOT NULL,
  anchor_text TEXT,
  anchor_start INTEGER,
  anchor_end INTEGER,
  resolved INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS version_comments_version ON version_comments(version_id, resolved, created_at);
)sql");
}

void createImagesSchema(SQLite::Database &db)
{
    // Picture data and thumbnail are stored inside the book file as blobs, so queries that only
    // list images do better to leave out data. At most one row may have is_cover = 1; a change of
    // cover must clear the old flag first, or the index refuses the new one.
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS project_images (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  mime_type TEXT NOT NULL,
  data BLOB NOT NULL,
  thumbnail BLOB NOT NULL,
  width INTEGER NOT NULL,
  height INTEGER NOT NULL,
  alt_text TEXT,
  caption TEXT,
  rights TEXT,
  is_cover INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS one_cover_image ON project_images(is_cover) WHERE is_cover = 1;
)sql");
}

void createPublishingPackageSchema(SQLite::Database &db)
{
    // One row for the whole book, as in project_metadata. Only updated_at is required without a
    // default, so an insert of id 1 and updated_at is enough to start an otherwise blank package.
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS publishing_package (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  submission_kind TEXT NOT NULL DEFAULT 'fiction',
  genre TEXT,
  target_audience TEXT,
  age_rating TEXT,
  logline TEXT,
  pitch TEXT,
  annotation TEXT,
  synopsis TEXT,
  extended_synopsis TEXT,
  comparable_titles TEXT,
  series_info TEXT,
  author_name TEXT,
  pen_name TEXT,
  author_bio TEXT,
  author_credentials TEXT,
  previous_publications TEXT,
  contacts TEXT,
  rights_notes TEXT,
  ai_usage TEXT,
  cover_letter TEXT,
  manuscript_complete INTEGER NOT NULL DEFAULT 0,
  synopsis_complete INTEGER NOT NULL DEFAULT 0,
  rights_confirmed INTEGER NOT NULL DEFAULT 0,
  updated_at INTEGER NOT NULL
);
)sql");
}

void createIdeaMapSchema(SQLite::Database &db)
{
    // The CHECK on cards ties card_kind to its reference, so deleting a node or item must delete
    // its card: setting the column to NULL would break the CHECK. An image is optional for any
    // kind and is just detached. UNIQUE(id, board_id) looks redundant beside the primary key, but
    // the two-column foreign keys of connections need it as their target. They keep both ends on
    // the connection's board: with card 5 on board 1, a connection on board 2 looks for (5, 2) and
    // fails. Two cards may share several connections if direction, order or label differs.
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS idea_map_boards (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  title TEXT NOT NULL,
  is_default INTEGER NOT NULL DEFAULT 0 CHECK (is_default IN (0, 1)),
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS one_default_idea_map_board ON idea_map_boards(is_default) WHERE is_default = 1;
CREATE TABLE IF NOT EXISTS idea_map_cards (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  board_id INTEGER NOT NULL REFERENCES idea_map_boards(id) ON DELETE CASCADE,
  card_kind TEXT NOT NULL CHECK (card_kind IN ('note', 'bookNode', 'planningItem')),
  book_node_id INTEGER REFERENCES book_nodes(id) ON DELETE CASCADE,
  planning_item_id INTEGER REFERENCES planning_items(id) ON DELETE CASCADE,
  image_id INTEGER REFERENCES project_images(id) ON DELETE SET NULL,
  x REAL NOT NULL,
  y REAL NOT NULL,
  width REAL NOT NULL DEFAULT 220,
  height REAL NOT NULL DEFAULT 140,
  title TEXT NOT NULL DEFAULT '',
  body TEXT NOT NULL DEFAULT '',
  color_value INTEGER NOT NULL DEFAULT 4294964416,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  UNIQUE(id, board_id),
  CHECK (
    (card_kind = 'note' AND book_node_id IS NULL AND planning_item_id IS NULL)
    OR (card_kind = 'bookNode' AND book_node_id IS NOT NULL AND planning_item_id IS NULL)
    OR (card_kind = 'planningItem' AND planning_item_id IS NOT NULL AND book_node_id IS NULL)
  )
);
CREATE UNIQUE INDEX IF NOT EXISTS one_idea_map_book_node_card ON idea_map_cards(board_id, book_node_id) WHERE book_node_id IS NOT NULL;
CREATE UNIQUE INDEX IF NOT EXISTS one_idea_map_planning_item_card ON idea_map_cards(board_id, planning_item_id) WHERE planning_item_id IS NOT NULL;
CREATE INDEX IF NOT EXISTS idea_map_cards_board ON idea_map_cards(board_id, created_at, id);
CREATE TABLE IF NOT EXISTS idea_map_connections (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  board_id INTEGER NOT NULL REFERENCES idea_map_boards(id) ON DELETE CASCADE,
  from_card_id INTEGER NOT NULL,
  to_card_id INTEGER NOT NULL,
  directed INTEGER NOT NULL DEFAULT 1 CHECK (directed IN (0, 1)),
  label TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL,
  CHECK (from_card_id != to_card_id),
  UNIQUE(board_id, from_card_id, to_card_id, directed, label),
  FOREIGN KEY (from_card_id, board_id) REFERENCES idea_map_cards(id, board_id) ON DELETE CASCADE,
  FOREIGN KEY (to_card_id, board_id) REFERENCES idea_map_cards(id, board_id) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS idea_map_connections_board ON idea_map_connections(board_id, created_at, id);
)sql");
    // Groups refer to idea_map_boards, created just above.
    createIdeaMapGroupsSchema(db);
}

void createIdeaMapGroupsSchema(SQLite::Database &db)
{
    // A group is only a titled rectangle on a board. No table records which cards lie in it, so
    // deleting a group leaves the cards alone, and membership can only be worked out from
    // positions.
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS idea_map_groups (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  board_id INTEGER NOT NULL REFERENCES idea_map_boards(id) ON DELETE CASCADE,
  title TEXT NOT NULL,
  x REAL NOT NULL,
  y REAL NOT NULL,
  width REAL NOT NULL DEFAULT 620,
  height REAL NOT NULL DEFAULT 420,
  color_value INTEGER NOT NULL DEFAULT 860790645,
  collapsed INTEGER NOT NULL DEFAULT 0 CHECK (collapsed IN (0, 1)),
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  CHECK (width > 0 AND height > 0)
);
CREATE INDEX IF NOT EXISTS idea_map_groups_board ON idea_map_groups(board_id, created_at, id);
)sql");
}

void createCollectionsSchema(SQLite::Database &db)
{
    // One table holds both kinds; the CHECK limits collection_kind but does not tie the search
    // columns to it. A node appears at most once in a collection. position is not unique, so
    // entries can be renumbered one by one through equal values, and node_id settles ties in the
    // index order.
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS project_collections (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  title TEXT NOT NULL,
  collection_kind TEXT NOT NULL CHECK (collection_kind IN ('manual', 'savedSearch')),
  query_text TEXT NOT NULL DEFAULT '',
  node_status TEXT,
  node_type TEXT,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS project_collection_nodes (
  collection_id INTEGER NOT NULL REFERENCES project_collections(id) ON DELETE CASCADE,
  node_id INTEGER NOT NULL REFERENCES book_nodes(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  added_at INTEGER NOT NULL,
  PRIMARY KEY (collection_id, node_id)
);
CREATE INDEX IF NOT EXISTS project_collection_nodes_order ON project_collection_nodes(collection_id, position, node_id);
)sql");
}

void createAiAudienceReportsSchema(SQLite::Database &db)
{
    // A report outlives the node it was made for: scope_node_id becomes NULL, while scope_title
    // and source_snapshot_json keep their own copy of what was analysed. The token counts may be
    // NULL. The first index gives the newest reports first, with the higher id first among equal
    // times.
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS ai_audience_reports (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  scope_node_id INTEGER REFERENCES book_nodes(id) ON DELETE SET NULL,
  scope_title TEXT NOT NULL,
  analysis_kind TEXT NOT NULL DEFAULT 'audience',
  document_kind TEXT NOT NULL,
  intended_audience TEXT NOT NULL DEFAULT '',
  market TEXT NOT NULL DEFAULT '',
  source_snapshot_json TEXT NOT NULL,
  source_truncated INTEGER NOT NULL DEFAULT 0,
  source_word_count INTEGER NOT NULL DEFAULT 0,
  report_json TEXT NOT NULL,
  model TEXT NOT NULL,
  reasoning_effort TEXT,
  input_tokens INTEGER,
  output_tokens INTEGER,
  total_tokens INTEGER,
  created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS ai_audience_reports_created ON ai_audience_reports(created_at DESC, id DESC);
CREATE INDEX IF NOT EXISTS ai_audience_reports_scope ON ai_audience_reports(scope_node_id, created_at DESC);
)sql");
}

} // namespace zembra
