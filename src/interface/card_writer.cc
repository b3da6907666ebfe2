// tervolin::CardWriter over the storage's BatchWriter, and the reentrant
// decoder. Allocation failures end as errors, never exceptions.
#include "tervolin/card_writer.h"

#include <new>

#include "decode/zipdata_code.h"
#include "platform/gbk.h"
#include "storage/batch_writer.h"

namespace tervolin {

struct CardWriter::Impl {
  Impl(const CString& pdb, const CString& pdba) : writer(pdb, pdba) {}
  BatchWriter writer;
};

CardWriter::CardWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
CardWriter::~CardWriter() = default;

Result<std::unique_ptr<CardWriter>> CardWriter::Open(std::string_view pdb, std::string_view pdba,
                                                     const Options& options) {
  try {
    auto impl = std::make_unique<Impl>(CString(Utf8ToGbk(pdb)), CString(Utf8ToGbk(pdba)));
    Status opened = impl->writer.Open(options.add_missing);
    if (!opened.ok()) return opened;
    return std::unique_ptr<CardWriter>(new CardWriter(std::move(impl)));
  } catch (const std::bad_alloc&) {
    return Status::Internal("out of memory");
  }
}

const SchemaCheck& CardWriter::schema() const { return impl_->writer.schema(); }

Result<std::vector<CardFound>> CardWriter::Find(const std::vector<CardKey>& keys) {
  try {
    return impl_->writer.Find(keys);
  } catch (const std::bad_alloc&) {
    return Status::Internal("out of memory");
  }
}

Result<std::map<std::string, JingParam>> CardWriter::WellParameters(
    const std::vector<std::string>& wells) {
  try {
    return impl_->writer.Wells(wells);
  } catch (const std::bad_alloc&) {
    return Status::Internal("out of memory");
  }
}

void CardWriter::ForgetWells() { impl_->writer.ForgetWells(); }

Result<std::vector<CardWritten>> CardWriter::WriteBatch(
    const std::vector<const CardToWrite*>& cards) {
  try {
    return impl_->writer.WriteBatch(cards);
  } catch (const std::bad_alloc&) {
    return Status::Internal("out of memory");
  }
}

CardWritten CardWriter::WriteOne(const CardToWrite& card) {
  try {
    return impl_->writer.WriteOne(card);
  } catch (const std::bad_alloc&) {
    CardWritten out;
    out.messages.push_back("out of memory");
    return out;
  }
}

bool CardWriter::unreachable() const { return impl_->writer.unreachable(); }

Figure DecodeCardWords(const uint16_t* words, int count) {
  std::unique_ptr<Figure> card = DecodeZipdata(words, count);
  return *card;
}

}  // namespace tervolin
