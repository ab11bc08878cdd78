// QL_TEST_SANITIZED is defined where AddressSanitizer or ThreadSanitizer is
// built in: their runtimes map terabytes of shadow memory, so an
// address-space limit cannot be set beside them.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QL_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QL_TEST_SANITIZED 1
#endif
#endif
