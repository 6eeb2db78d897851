# Makes the throw-away certificates that the TLS tests use: two independent CAs, each with one
# server certificate for localhost / 127.0.0.1. Run as `cmake -DOPENSSL=... -DOUT_DIR=... -P`.
# The keys never leave the build tree; nothing here is meant to protect anything.

foreach(var OPENSSL OUT_DIR)
  if(NOT ${var})
    message(FATAL_ERROR "GenerateTestCerts.cmake needs -D${var}=...")
  endif()
endforeach()

file(MAKE_DIRECTORY ${OUT_DIR})
set(CNF ${OUT_DIR}/openssl-test.cnf)
file(WRITE ${CNF} "[req]
distinguished_name = dn
prompt = no
[dn]
CN = Corvane test
[v3_ca]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[v3_server]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature,keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = DNS:localhost,IP:127.0.0.1
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid,issuer
")

function(run_openssl)
  execute_process(COMMAND ${OPENSSL} ${ARGN}
    WORKING_DIRECTORY ${OUT_DIR}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "openssl ${ARGN} failed (${result}):\n${out}${err}")
  endif()
endfunction()

# prefix: "" or "other-"; the CA key is kept only long enough to sign the server certificate.
function(make_chain prefix ca_name)
  set(ca_key ${OUT_DIR}/${prefix}ca.key)
  run_openssl(req -x509 -new -nodes -newkey ec -pkeyopt ec_paramgen_curve:prime256v1
    -keyout ${ca_key} -out ${OUT_DIR}/${prefix}ca.pem -days 3650
    -subj "/CN=${ca_name}" -config ${CNF} -extensions v3_ca)
  run_openssl(req -new -nodes -newkey ec -pkeyopt ec_paramgen_curve:prime256v1
    -keyout ${OUT_DIR}/${prefix}server.key -out ${OUT_DIR}/${prefix}server.csr
    -subj "/CN=localhost" -config ${CNF})
  run_openssl(x509 -req -in ${OUT_DIR}/${prefix}server.csr -CA ${OUT_DIR}/${prefix}ca.pem
    -CAkey ${ca_key} -set_serial 0x${serial} -out ${OUT_DIR}/${prefix}server.pem -days 825
    -extfile ${CNF} -extensions v3_server)
  file(REMOVE ${ca_key} ${OUT_DIR}/${prefix}server.csr)
endfunction()

string(RANDOM LENGTH 16 ALPHABET 0123456789abcdef serial)
string(PREPEND serial 1)
make_chain("" "Corvane test CA")
string(RANDOM LENGTH 16 ALPHABET 0123456789abcdef serial)
string(PREPEND serial 1)
make_chain("other-" "Corvane other test CA")
