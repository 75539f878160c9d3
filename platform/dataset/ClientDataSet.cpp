/*
 * Connects a DataSet to an IProviderConnection: opening reads the first packet into a new shared
 * store, later packets append to it, and ApplyUpdates sends the top-level delta. Each refused row
 * then goes to a reconcile handler that picks an action, and the rows not kept are merged. Errors
 * name their row by a dot path of nested column names and a row id in that level's store.
 * StoreOfPath resolves such a path through the stores, LevelDataSet through the fields.
 */
#include "platform/dataset/ClientDataSet.h"

#include "platform/dataset/ChangeLog.h"
#include "platform/sys/SysUtils.h"

namespace corvane::data {
namespace {

// The store of a level and the column of each nested step, from a path like "qryBody".
RowStore* StoreOfPath(RowStore* top, const std::string& path, std::vector<int>* columns) {
    RowStore* store = top;
    size_t start = 0;
    // Each segment must name a DataSet column or the walk answers nullptr; an empty path answers
    // the top store. "qryBody" pushes qryBody's column and answers its nested store.
    while (store && start < path.size()) {
        size_t dot = path.find('.', start);
        if (dot == std::string::npos) {
            dot = path.size();
        }
        const int col = store->ColumnOf(path.substr(start, dot - start));
        if (col < 0 || store->Defs()[static_cast<size_t>(col)].Type != FieldType::DataSet) {
            return nullptr;
        }
        if (columns) {
            columns->push_back(col);
        }
        store = store->Nested(col);
        start = dot + 1;
    }
    return store;
}

} // namespace

IProviderConnection& ClientDataSet::Connection() const {
    // Needs both a connection and a provider name; without either, every provider call throws
    // EDatabaseError.
    if (!m_connection || m_providerName.empty()) {
        throw EDatabaseError("Dataset " + Name() + " has no provider to ask");
    }
    return *m_connection;
}

Variant ClientDataSet::DataRequest(const Variant& data) { return Connection().DataRequest(m_providerName, data); }

void ClientDataSet::OpenData() {
    if (!m_connection || Shared()) {
        // Rows given by SetData or CreateDataSet are opened as they are.
        m_allFetched = true;
        m_receivedRows = Shared() ? static_cast<int>(Shared()->TopRows.size()) : 0;
        DataSet::OpenData();
        return;
    }
    const std::string packet = Connection().GetRecords(m_providerName, PacketSize, true);
    PacketReader reader(packet);
    auto shared = std::make_shared<SharedRows>();
    shared->Store = std::make_unique<RowStore>(reader.Defs());
    shared->TopRows = reader.ReadInto(*shared->Store);
    shared->Store->ShrinkToFit();
    // The first packet also carries the field layout. All rows have come when all were asked for
    // (-1), when fewer than PacketSize came, or when only the layout was asked for (0). With
    // PacketSize 50, 50 rows leave more to fetch; 30 rows end it.
    m_allFetched = PacketSize < 0 || static_cast<int>(shared->TopRows.size()) < PacketSize || PacketSize == 0;
    m_receivedRows = static_cast<int>(shared->TopRows.size());
    AttachRows(std::move(shared));
}

// A pending edit or insert stays as it is: the new rows only join the view.
int ClientDataSet::GetNextPacket() {
    CheckActive();
    if (m_allFetched || PacketSize == 0) {
        return 0;
    }
    const std::string packet = Connection().GetRecords(m_providerName, PacketSize, false);
    PacketReader reader(packet);
    const std::vector<uint32_t> rows = reader.ReadInto(*Store());
    // A short packet ends the fetch; PacketSize 0 returned above.
    m_allFetched = PacketSize < 0 || static_cast<int>(rows.size()) < PacketSize;
    m_receivedRows += static_cast<int>(rows.size());
    RowsAppended(rows);
    return static_cast<int>(rows.size());
}

bool ClientDataSet::FetchOnDemandRows(bool all) {
    if (!FetchOnDemand || m_allFetched || !m_connection) {
        return false;
    }
    int fetched = 0;
    // With all, packets are fetched until one comes short; an empty packet is short, so the loop
    // ends.
    do {
        fetched += GetNextPacket();
    } while (all && !m_allFetched);
    return fetched > 0;
}

int ClientDataSet::ProviderRecordCount() { return Connection().GetRecordCount(m_providerName); }

DataSet* ClientDataSet::LevelDataSet(const std::string& path) {
    DataSet* level = this;
    size_t start = 0;
    // Follows the nested datasets of the fields the path names; an empty path answers this
    // dataset, an unknown name nullptr.
    while (level && start < path.size()) {
        size_t dot = path.find('.', start);
        if (dot == std::string::npos) {
            dot = path.size();
        }
        Field* field = level->FindField(path.substr(start, dot - start));
        level = field ? field->NestedDataSet() : nullptr;
        start = dot + 1;
    }
    return level;
}

void ClientDataSet::Reconcile(const ApplyError& error, ReconcileAction& action) {
    std::vector<int> columns;
    RowStore* store = StoreOfPath(Store(), error.Path, &columns);
    // A path or row id that no longer resolves reaches no handler; the action stays as the caller
    // set it.
    if (!store || error.RowId >= store->RowCount()) {
        return;
    }
    const UpdateStatus status = store->Status(error.RowId);
    // Modified and Unmodified rows both report as Modify.
    const UpdateKind kind = status == UpdateStatus::Inserted  ? UpdateKind::Insert
                            : status == UpdateStatus::Deleted ? UpdateKind::Delete
                                                              : UpdateKind::Modify;
    DataSet* level = LevelDataSet(error.Path);
    if (!level) {
        level = this;
    }
    // Show the refused row where it can be shown: its master first, then the row.
    try {
        if (error.Path.empty()) {
            if (BookmarkValid({error.RowId})) {
                GotoBookmark({error.RowId});
            }
        } else if (level != this && store->Parent(error.RowId) != kNoRow && columns.size() == 1) {
            if (BookmarkValid({store->Parent(error.RowId)})) {
                GotoBookmark({store->Parent(error.RowId)});
                if (level->BookmarkValid({error.RowId})) {
                    level->GotoBookmark({error.RowId});
                }
            }
        }
    } catch (const std::exception&) {
        // Positioning is a courtesy to the handler; the error is reported all the same.
    }
    const EReconcileError reconcile(error.Message, error.Context, error.ErrorCode, error.PreviousError);
    auto* client = dynamic_cast<ClientDataSet*>(level);
    // The level dataset's own handler wins when it is a client dataset that has one; otherwise
    // this dataset's handler hears the error.
    const ReconcileErrorEvent& handler = client && client->OnReconcileError ? client->OnReconcileError : OnReconcileError;
    if (handler) {
        handler(*level, reconcile, kind, action);
    }
}

int ClientDataSet::ApplyUpdates(int maxErrors) {
    CheckActive();
    if (DataSetField()) {
        // Lines are applied with their master, in one delta of the top level.
        auto* top = dynamic_cast<ClientDataSet*>(TopLevel());
        if (!top) {
            throw EDatabaseError("Cannot apply the lines of " + Name() + ": their master is not a client dataset");
        }
        return top->ApplyUpdates(maxErrors);
    }
    CheckBrowseMode();
    // Cleared before the change count check, so an apply with nothing to send leaves no number
    // from an earlier apply.
    m_lastAssignedNumber.clear();
    if (ChangeCount() == 0) {
        return 0;
    }
    const std::string delta = EncodeStoreDelta(*Store(), Shared()->TopRows);
    const ApplyResult result = DecodeApplyResult(Connection().ApplyUpdates(m_providerName, delta, maxErrors));
    m_lastAssignedNumber = result.AssignedNumber;

    changelog::RowKeys keep;
    bool aborted = false;
    // After an Abort the remaining errors skip the handler; their action stays Skip and falls to
    // the default, which keeps them in the log.
    for (const ApplyError& error : result.Errors) {
        ReconcileAction action = ReconcileAction::Skip;
        if (!aborted) {
            Reconcile(error, action);
        }
        switch (action) {
        case ReconcileAction::Abort:
            aborted = true;
            keep.insert({error.Path, error.RowId});
            break;
        // Merge and Correct keep no key, so Merge below accepts those rows as applied.
        case ReconcileAction::Merge:
        case ReconcileAction::Correct:
            break;
        case ReconcileAction::Cancel: {
            std::vector<int> columns;
            RowStore* store = StoreOfPath(Store(), error.Path, &columns);
            if (store && error.RowId < store->RowCount() && !store->IsRemoved(error.RowId)) {
                // A top-level row is reverted in TopRows. A line is reverted in its master's list,
                // found from the path without its last segment ("qryBody" gives the top store) and
                // the last nested column.
                const uint32_t parent = store->Parent(error.RowId);
                if (parent == kNoRow) {
                    changelog::RevertRow(*store, Shared()->TopRows, error.RowId);
                } else {
                    RowStore* parentStore = StoreOfPath(Store(), error.Path.substr(0, error.Path.rfind('.') == std::string::npos ? 0 : error.Path.rfind('.')), nullptr);
                    if (parentStore) {
                        changelog::RevertRow(*store, parentStore->Lines(parent, columns.back()), error.RowId);
                    }
                }
            }
            break;
        }
        default:
            keep.insert({error.Path, error.RowId});
            break;
        }
    }
    // When the provider rolled back, nothing is merged and every change stays pending.
    if (!result.RolledBack) {
        changelog::Merge(*Store(), Shared()->TopRows, keep, "");
    }
    Resync();
    // Counts every error, also those cancelled or merged.
    return static_cast<int>(result.Errors.size());
}

} // namespace corvane::data
