# A merge runs with its account's own rights: the tests act as that account.
target_sources(${target_name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/installer/support/AsNobody.cpp)
