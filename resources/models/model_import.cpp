#include "resources/models/model_import.h"

#include <memory>

#include "kernel/lib/vod.h"
#include "kernel/lib/vz4.h"
#include "resources/models/model_stream.h"
#include "resources/models/ress_model.h"

namespace {

// Follows the marks of the records after a model's own record: a "first"
// mark opens a level before the record, a "last" mark closes one after it.
class TModelDepth {
 public:
  void Reset() { depth_ = 0; }
  // The record's depth below the model (1: a property of the model).
  int32_t Enter(const TVODRecord& rec) {
    if (rec.Marks & kMarkFirst) ++depth_;
    return depth_;
  }
  void Leave(const TVODRecord& rec) {
    if (rec.Marks & kMarkLast) --depth_;
  }

 private:
  int32_t depth_ = 0;
};

// A property's stream of a model reads whole (or is short enough to hold
// nothing, as a model whose making failed).
bool DataReadsWhole(const TVODRecord& rec) {
  if (rec.ValueType != kVtBLOB || rec.Blob == nullptr || rec.Blob->Count() <= kRessModelEmptyMax)
    return true;
  TVOD data(rec.Blob->Count(), 4096);
  return data.AppendBuffer(rec.Blob) && ModelStreamReadsWhole(data);
}

// The whole stream before anything is made: records to its end, model
// count, and the streams the models carry.
bool StreamAcceptable(TVOD& stream) {
  stream.Seek(0);
  TVODRecord rec;
  TModelDepth depth;
  int32_t models = 0;
  while (stream.Position() < stream.Count()) {
    if (!stream.ReadRecord(rec)) return false;
    if (rec.ClassId == kClassIdRessModel) {
      if (++models > kRessModelImportMax) return false;
      depth.Reset();
      continue;
    }
    if (models == 0) continue;
    if (depth.Enter(rec) == 1 && !DataReadsWhole(rec)) return false;
    depth.Leave(rec);
  }
  return true;
}

}  // namespace

TRessModelImport ImportRessModels(TNodFolderRessModel& folder, const TBuffer* file) {
  TRessModelImport result;
  if (file == nullptr || file->Count() == 0) {
    result.Status = kVZ4StatusNotContainer;
    return result;
  }
  std::unique_ptr<TVZ4> container = CreateVZ4From(file);
  if (container == nullptr) {
    result.Status = kVZ4StatusUnreadable;
    return result;
  }
  if (!container->Unpack()) {
    result.Status = container->Status() != kVZ4StatusOk ? container->Status() : kVZ4StatusUnreadable;
    return result;
  }
  result.Status = container->Status();
  if (!StreamAcceptable(*container)) {
    result.Status = kVZ4StatusUnreadable;
    return result;
  }

  container->Seek(0);
  TVODRecord rec;
  TModelDepth depth;
  TNodRessModel* model = nullptr;
  bool in_model = false;
  while (container->Position() < container->Count() && container->ReadRecord(rec)) {
    if (rec.ClassId == kClassIdRessModel) {
      model = NodCast<TNodRessModel>(folder.AddChild(
          TNodRessModel::StaticClass(), folder.UniqueChildName(kRessModelPrefix), true));
      in_model = true;
      depth.Reset();
      if (model != nullptr) {
        model->SetValueIfSettable(rec);
        ++result.Added;
      }
      continue;
    }
    if (!in_model) continue;
    if (depth.Enter(rec) == 1 && model != nullptr) {
      if (TNod* property = model->ChildByName(rec.Name())) property->SetValueIfSettable(rec);
    }
    depth.Leave(rec);
  }
  return result;
}
