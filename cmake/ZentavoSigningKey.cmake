# The key that signs requests for the content of hand-written messages: ZENTAVO_SIGNING_KEY, or one that is made once for
# this build folder. Afterwards ZENTAVO_SIGNING_KEY_TEXT is its PEM text and ZENTAVO_SIGNING_PUBLIC_KEY_TEXT that of its
# public half; both are empty where there is no key. Nothing here prints a key.
set(ZENTAVO_SIGNING_KEY "" CACHE FILEPATH "RSA key, 2048 bits, PKCS#8 in PEM, that the SDK signs with; a development key without it")
find_program(ZENTAVO_OPENSSL openssl)

set(ZENTAVO_SIGNING_KEY_TEXT "")
set(ZENTAVO_SIGNING_PUBLIC_KEY_TEXT "")
set(signing_key "${ZENTAVO_SIGNING_KEY}")

if(NOT signing_key AND ZENTAVO_OPENSSL)
  set(signing_key ${PROJECT_BINARY_DIR}/signing/development.pem)
  if(NOT EXISTS ${signing_key})
    file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/signing)
    file(CHMOD ${PROJECT_BINARY_DIR}/signing DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    # Under another name until it is whole: what an interrupted run leaves is never taken for the key.
    execute_process(
      COMMAND ${ZENTAVO_OPENSSL} genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out ${signing_key}.new
      RESULT_VARIABLE failure OUTPUT_QUIET ERROR_QUIET)
    if(failure)
      message(FATAL_ERROR "${ZENTAVO_OPENSSL} makes no development key; -DZENTAVO_SIGNING_KEY=FILE brings one")
    endif()
    file(CHMOD ${signing_key}.new FILE_PERMISSIONS OWNER_READ OWNER_WRITE)
    file(RENAME ${signing_key}.new ${signing_key})
    message(STATUS "ZENTAVO_SIGNING_KEY is not set: made a development key for this build")
  endif()
endif()

if(NOT signing_key)
  message(WARNING "No ZENTAVO_SIGNING_KEY, and no openssl program to make one with: "
                  "this build cannot show hand-written in-app messages")
else()
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${signing_key})
  if(NOT EXISTS ${signing_key})
    message(FATAL_ERROR "ZENTAVO_SIGNING_KEY: there is no file ${signing_key}")
  endif()
  file(READ ${signing_key} ZENTAVO_SIGNING_KEY_TEXT)
  if(NOT ZENTAVO_SIGNING_KEY_TEXT MATCHES "-----BEGIN PRIVATE KEY-----[A-Za-z0-9+/=\r\n]+-----END PRIVATE KEY-----")
    message(FATAL_ERROR "ZENTAVO_SIGNING_KEY: ${signing_key} is no PKCS#8 key in PEM (BEGIN PRIVATE KEY)")
  endif()
  # The block alone: what tools write around it is nobody's business.
  set(ZENTAVO_SIGNING_KEY_TEXT "${CMAKE_MATCH_0}\n")
  if(ZENTAVO_OPENSSL)
    # Only the public half is ever on a pipe.
    execute_process(COMMAND ${ZENTAVO_OPENSSL} pkey -in ${signing_key} -pubout
      RESULT_VARIABLE failure OUTPUT_VARIABLE ZENTAVO_SIGNING_PUBLIC_KEY_TEXT ERROR_QUIET)
    execute_process(COMMAND ${ZENTAVO_OPENSSL} pkey -in ${signing_key} -pubout -noout -text_pub
      OUTPUT_VARIABLE described ERROR_QUIET)
    if(failure OR NOT described MATCHES "\\(2048 bit\\)" OR NOT described MATCHES "Modulus:")
      message(FATAL_ERROR "ZENTAVO_SIGNING_KEY: ${signing_key} is no RSA key of 2048 bits")
    endif()
  endif()
endif()
