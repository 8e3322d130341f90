/*
 * Shows a SubstitutionList as a two-column Qt table model, converting every key and value between
 * QString and the list's bytes with the charset that Reset detected. Lookup, HasKey and SetValue
 * work by key; the model overrides work by row and edit whole lines through SetLine, InsertLine
 * and RemoveLine. Reset and SetValue tell views that the whole model has been reset, setData
 * reports one changed row, and insertRows and removeRows announce their structural change. Reset
 * has to run before edits, so that charset_ matches the bytes the list holds.
 */
#include "app/substitution_model.h"

#include "ui/text_codec.h"

using quillory::SubstitutionList;

std::string SubstitutionModel::Encode(const QString& text) const {
    // Both directions use charset_, so a key typed in the grid is compared and stored in the
    // companion file's own encoding.
    return EncodeText(text, charset_, false);
}

QString SubstitutionModel::Decode(std::string_view bytes) const {
    return DecodeText(bytes, charset_);
}

void SubstitutionModel::Reset(std::string_view companionBytes) {
    beginResetModel();
    // The charset is taken from the same bytes before they are parsed, and both steps sit inside
    // the reset brackets, so views re-read rows only after the lines and their encoding have both
    // changed.
    charset_ = quillory::DetectTextCharset(companionBytes);
    list_.LoadFromBytes(companionBytes);
    endResetModel();
}

QString SubstitutionModel::Lookup(const QString& key) const {
    // The key is encoded first because the list compares raw bytes; the value found is decoded
    // back with the same charset.
    return Decode(list_.Lookup(Encode(key)));
}

bool SubstitutionModel::HasKey(const QString& key) const {
    return list_.HasLineWithKey(Encode(key));
}

void SubstitutionModel::SetValue(const QString& key, const QString& value) {
    // A changed value may replace an existing line or add one, so the whole model is reset instead
    // of a single row being reported.
    beginResetModel();
    list_.SetValue(Encode(key), Encode(value));
    endResetModel();
}

int SubstitutionModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(list_.LineCount());
}

int SubstitutionModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant SubstitutionModel::data(const QModelIndex& index, int role) const {
    // Only the display and edit roles are answered; every other role gets an empty QVariant.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    const std::string& line = list_.Line(static_cast<size_t>(index.row()));
    // A line with no key shows an empty key and the whole line, decoded, as its value.
    if (!SubstitutionList::HasKey(line)) return index.column() == 0 ? QString() : Decode(line);
    return Decode(index.column() == 0 ? SubstitutionList::KeyOf(line) : SubstitutionList::ValueOf(line));
}

QVariant SubstitutionModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return section == 0 ? QStringLiteral("Key") : QStringLiteral("Value");
    return section + 1;
}

Qt::ItemFlags SubstitutionModel::flags(const QModelIndex& index) const {
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

bool SubstitutionModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    const std::string& line = list_.Line(static_cast<size_t>(index.row()));
    std::string key(SubstitutionList::KeyOf(line));
    // For a line with no key, `rest` is the whole line, so giving such a line a non-empty key
    // turns it into "key=line".
    std::string rest(SubstitutionList::HasKey(line) ? SubstitutionList::ValueOf(line) : line);
    (index.column() == 0 ? key : rest) = Encode(value.toString());
    // A line that had a key keeps its "=" even when the key is emptied, and is written as
    // "=value".
    bool keyed = SubstitutionList::HasKey(line) || !key.empty();
    list_.SetLine(static_cast<size_t>(index.row()), keyed ? key + "=" + rest : rest);
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), 1));
    return true;
}

bool SubstitutionModel::insertRows(int row, int count, const QModelIndex& parent) {
    // `row` may equal rowCount(), which appends after the last line.
    if (parent.isValid() || row < 0 || row > rowCount() || count < 1) return false;
    beginInsertRows(parent, row, row + count - 1);
    // Each new line is a bare "=", a key and a value that are both empty. The lines are identical,
    // so inserting them all at the same index gives the right block.
    for (int i = 0; i < count; ++i) list_.InsertLine(static_cast<size_t>(row), "=");
    endInsertRows();
    return true;
}

bool SubstitutionModel::removeRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row < 0 || count < 1 || row + count > rowCount()) return false;
    beginRemoveRows(parent, row, row + count - 1);
    // Removing at the same index `count` times takes consecutive lines, because each later line
    // moves up one place. For example, row 2 with count 3 removes the lines that were at 2, 3 and
    // 4.
    for (int i = 0; i < count; ++i) list_.RemoveLine(static_cast<size_t>(row));
    endRemoveRows();
    return true;
}
