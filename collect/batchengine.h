#pragma once
// The batch engine: saves a set of documents of one box into a folder, one after the other, with
// file names from a template and a journal in the folder that makes every run resumable and free
// of duplicates. Widget-free: the batch dialog and velnor-cli are two faces over it.

#include <atomic>
#include <cstdint>

#include "collect/batchrequest.h"
#include "collect/filenametemplate.h"

// Runs the batch on the calling thread and returns when it has ended; never throws.
//
// Before anything is sent: the template is checked (CheckTemplate), the destination must be an
// existing writable folder, and the journal "<destination>/.velnor-journal" must be readable (an
// unreadable journal refuses a run with deleteAfterSave; without it the run saves everything and
// records nothing) and not in use by another run. Any of these fails: Refused, nothing happened.
//
// Then the box is listed and each chosen document is, in turn: skipped as AlreadySaved when the
// journal records it as saved and its files are still there with their recorded size and SHA-256;
// otherwise downloaded page by page (each page checked), converted, its outputs renamed into place
// under names that never replace an existing file, hashed and recorded in the journal. Only then,
// with deleteAfterSave, and once the outputs, the journal and their folder are flushed to stable
// storage, is it deleted from the box, after confirming that the box still holds the same
// document; the deletion is recorded too. A document that fails
// stays in the box, and the batch goes on with the next one. A device that stops answering ends
// the batch (DeviceLost); a cancel (a non-zero *cancel, looked at between pages and documents)
// ends it (Cancelled). Neither leaves a partial file under an output name.
//
// The caller has listed the boxes of request.mfp (boxIndex refers to that listing). The path's
// DocumentTable is overwritten by the batch's own listings. Uses the process-wide SaveFolder for
// the page files and empties it around each document. `observer` and `cancel` may be null.
BatchResult RunBatch(const BatchRequest& request, IBatchObserver* observer,
                     const std::atomic<std::int32_t>* cancel);
