#include "catalogue/record.h"

#include <algorithm>
#include <cstring>

#include "catalogue/integer_text.h"

namespace catalogue {

namespace {

constexpr std::size_t KindOffset = 0;
constexpr std::size_t ModelOffset = 31;
constexpr std::size_t MakerOffset = 62;
constexpr std::size_t PriceOffset = 96;
constexpr std::size_t QuantityOffset = 100;

void PutInt32(char* out, std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    out[0] = static_cast<char>(v & 0xFF);
    out[1] = static_cast<char>((v >> 8) & 0xFF);
    out[2] = static_cast<char>((v >> 16) & 0xFF);
    out[3] = static_cast<char>((v >> 24) & 0xFF);
}

std::int32_t GetInt32(const char* in)
{
    const auto b = [in](int i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(in[i]));
    };
    return static_cast<std::int32_t>(b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24));
}

void PutText(char* out, const PhoneText& text)
{
    const std::string_view view = text.View();
    out[0] = static_cast<char>(view.size());
    std::memcpy(out + 1, view.data(), view.size());
    std::memset(out + 1 + view.size(), 0, FieldTextCapacity - view.size());
}

std::string_view FieldView(const char* in)
{
    const std::size_t length =
        std::min<std::size_t>(static_cast<unsigned char>(in[0]), FieldTextCapacity);
    return {in + 1, length};
}

} // namespace

std::string_view PhoneText::View() const
{
    return {chars.data(), std::min<std::size_t>(length, FieldTextCapacity)};
}

void PhoneText::Assign(std::string_view text)
{
    const std::size_t kept = std::min(text.size(), FieldTextCapacity);
    length = static_cast<std::uint8_t>(kept);
    chars.fill(0);
    std::memcpy(chars.data(), text.data(), kept);
}

void EncodeRecord(const TPhone& phone, std::span<char, RecordSize> out)
{
    char* p = out.data();
    PutText(p + KindOffset, phone.Kind);
    PutText(p + ModelOffset, phone.Model);
    PutText(p + MakerOffset, phone.Maker);
    std::memset(p + 93, 0, 3);
    PutInt32(p + PriceOffset, phone.Price);
    PutInt32(p + QuantityOffset, phone.Quantity);
}

TPhone DecodeRecord(std::span<const char, RecordSize> in)
{
    const char* p = in.data();
    TPhone phone;
    phone.Kind.Assign(FieldView(p + KindOffset));
    phone.Model.Assign(FieldView(p + ModelOffset));
    phone.Maker.Assign(FieldView(p + MakerOffset));
    phone.Price = GetInt32(p + PriceOffset);
    phone.Quantity = GetInt32(p + QuantityOffset);
    return phone;
}

void EncodeRow(const RowTexts& texts, std::span<char, RecordSize> out)
{
    char* p = out.data();
    const auto putText = [](char* field, std::string_view text) {
        const std::size_t kept = std::min(text.size(), FieldTextCapacity);
        field[0] = static_cast<char>(kept);
        std::memcpy(field + 1, text.data(), kept);
        std::memset(field + 1 + kept, 0, FieldTextCapacity - kept);
    };
    putText(p + KindOffset, texts[0]);
    putText(p + ModelOffset, texts[1]);
    putText(p + MakerOffset, texts[2]);
    std::memset(p + 93, 0, 3);
    PutInt32(p + PriceOffset, StrToInt(texts[3]));
    PutInt32(p + QuantityOffset, StrToInt(texts[4]));
}

std::string_view StoredText(std::span<const char, RecordSize> in, int column)
{
    static constexpr std::size_t offsets[3] = {KindOffset, ModelOffset, MakerOffset};
    return FieldView(in.data() + offsets[column]);
}

std::int32_t StoredNumber(std::span<const char, RecordSize> in, int column)
{
    return GetInt32(in.data() + (column == 3 ? PriceOffset : QuantityOffset));
}

TPhone RowToRecord(const Table& table, int row)
{
    const RowTexts& texts = table.RowAt(row);
    TPhone phone;
    phone.Kind.Assign(texts[0]);
    phone.Model.Assign(texts[1]);
    phone.Maker.Assign(texts[2]);
    phone.Price = StrToInt(texts[3]);
    phone.Quantity = StrToInt(texts[4]);
    return phone;
}

void RecordToRow(const TPhone& phone, Table& table, int row)
{
    table.SetRow(row, RowTexts{std::string(phone.Kind.View()), std::string(phone.Model.View()),
                               std::string(phone.Maker.View()), IntToStr(phone.Price),
                               IntToStr(phone.Quantity)});
}

RowTexts RecordTexts(std::span<const char, RecordSize> in)
{
    const char* p = in.data();
    return RowTexts{std::string(FieldView(p + KindOffset)), std::string(FieldView(p + ModelOffset)),
                    std::string(FieldView(p + MakerOffset)), IntToStr(GetInt32(p + PriceOffset)),
                    IntToStr(GetInt32(p + QuantityOffset))};
}

} // namespace catalogue
