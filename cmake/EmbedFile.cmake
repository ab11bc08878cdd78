# Writes INPUT as a byte array NAME (NUL-terminated) with NAME_len in NAMESPACE.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hexlen)
math(EXPR bytes "${hexlen} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," body "${hex}")
file(WRITE ${OUTPUT}
  "#include <cstddef>\nnamespace ${NAMESPACE} {\nextern const char ${NAME}[];\nextern const size_t ${NAME}_len;\n"
  "const char ${NAME}[] = {${body}0x00};\nconst size_t ${NAME}_len = ${bytes};\n}\n")
