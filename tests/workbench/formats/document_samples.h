// Documents and byte images shared by the tests of the document format and
// the document commands.
#pragma once
#include <cstdint>
#include <vector>

#include "document/document_data.h"
#include "formats/document_format.h"

// Fills a document with a bit of everything the file keeps: three types,
// tags, bonds, asymmetric and unit cells, volumes, shock groups, the applied
// force and distinct values in all 70 pair records.
void populateDocument(DocumentData& d);

// The document as the writer writes it.
std::vector<uint8_t> storeToBytes(const DocumentData& d, const DocumentView& view = {});
