// The companion file's lines as a two-column grid, "Key" and "Value", editing the same
// SubstitutionList that letter assembly reads. A line without "=" shows an empty key and
// the whole line as its value.
#pragma once

#include <QAbstractTableModel>
#include <string_view>

#include "engine/charset.h"
#include "engine/substitution_list.h"

class SubstitutionModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit SubstitutionModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    quillory::SubstitutionList& List() { return list_; }
    const quillory::SubstitutionList& List() const { return list_; }
    quillory::Charset FileCharset() const { return charset_; }

    // Replaces the lines by those of a companion file's bytes, whose charset it keeps.
    void Reset(std::string_view companionBytes);
    QString Lookup(const QString& key) const;
    bool HasKey(const QString& key) const;
    void SetValue(const QString& key, const QString& value);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    bool insertRows(int row, int count, const QModelIndex& parent = {}) override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

private:
    std::string Encode(const QString& text) const;
    QString Decode(std::string_view bytes) const;

    quillory::SubstitutionList list_;
    quillory::Charset charset_ = quillory::Charset::Utf8;
};
