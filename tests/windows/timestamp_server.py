#!/usr/bin/python3
"""A time-stamp authority on 127.0.0.1 for the signing tests: answers each RFC 3161
request (HTTP POST, application/timestamp-query) with `openssl ts -reply`,
signed by the given certificate and key. Listens on a port the system picks and
writes it to PORT_FILE; ends after COUNT requests, or after 120 seconds.

usage: timestamp_server.py OPENSSL CERT KEY WORK PORT_FILE COUNT
"""
import http.server
import os
import subprocess
import sys
import threading

openssl, cert, key, work, port_file, count = sys.argv[1:7]
config = os.path.join(work, 'tsa.cnf')
with open(config, 'w') as f:
    f.write('[tsa]\ndefault_tsa = tsa_config\n[tsa_config]\n'
            'serial = %s\nsigner_digest = sha256\ndefault_policy = 1.2.3.4.1\n'
            'digests = sha1, sha256, sha384, sha512\naccuracy = secs:1\ness_cert_id_alg = sha256\n'
            % os.path.join(work, 'tsa.serial'))
with open(os.path.join(work, 'tsa.serial'), 'w') as f:
    f.write('01\n')
answered = 0


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        global answered
        query = self.rfile.read(int(self.headers.get('Content-Length', 0)))
        qpath, rpath = os.path.join(work, 'query.tsq'), os.path.join(work, 'reply.tsr')
        with open(qpath, 'wb') as f:
            f.write(query)
        ok = subprocess.run([openssl, 'ts', '-reply', '-config', config, '-queryfile', qpath, '-signer', cert,
                             '-inkey', key, '-out', rpath], capture_output=True).returncode == 0
        reply = open(rpath, 'rb').read() if ok else b''
        self.send_response(200 if ok else 500)
        self.send_header('Content-Type', 'application/timestamp-reply')
        self.send_header('Content-Length', str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)
        answered += 1
        if answered >= int(count):
            threading.Thread(target=server.shutdown).start()

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(('127.0.0.1', 0), Handler)
with open(port_file + '.part', 'w') as f:
    f.write(str(server.server_address[1]))
os.replace(port_file + '.part', port_file)
threading.Timer(120, server.shutdown).start()
server.serve_forever()
