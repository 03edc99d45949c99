#pragma once
// The program's one error type, and the database-access layer's own kind of it.
#include "error.h"

// The database-access layer's error.
class ESQLiteException : public EError {
public:
    using EError::EError;
};
