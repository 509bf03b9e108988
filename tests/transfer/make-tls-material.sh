#!/bin/sh
# Test certificates for the socket and client tests, made fresh for each run: a test CA,
# leaves it signed for several names, a leaf of a second CA nobody trusts, and a
# self-signed leaf. Only ca.pem is ever trusted.
set -eu
out=$1
mkdir -p "$out"
cd "$out"

newkey() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null; }

ca() {
    newkey "$1.key"
    openssl req -x509 -new -key "$1.key" -out "$1.pem" -subj "/CN=Sorvelle test $1" -days 30 \
        -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
}

leaf() { # name issuer subjectAltName
    newkey "$1.key"
    openssl req -new -key "$1.key" -subj "/CN=$1" -out "$1.csr"
    printf 'basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=serverAuth\nsubjectAltName=%s\n' "$3" > "$1.ext"
    openssl x509 -req -in "$1.csr" -CA "$2.pem" -CAkey "$2.key" -CAcreateserial -days 30 \
        -extfile "$1.ext" -out "$1.pem" 2>/dev/null
    rm -f "$1.csr" "$1.ext"
}

ca ca
ca otherca
leaf good ca "DNS:localhost,IP:127.0.0.1"
leaf dnsonly ca "DNS:localhost"
leaf iponly ca "IP:127.0.0.1"
leaf wrongname ca "DNS:wrong.example"
leaf international ca "DNS:xn--bcher-kva.example"
leaf untrusted otherca "DNS:localhost,IP:127.0.0.1"
newkey selfsigned.key
openssl req -x509 -new -key selfsigned.key -out selfsigned.pem -subj "/CN=localhost" -days 30 \
    -addext "subjectAltName=DNS:localhost,IP:127.0.0.1"
touch complete
