#!/usr/bin/python3
"""HTTP/1.1 server on 127.0.0.1 that sends one file with Transfer-Encoding: chunked, the chunks
written by hand. It picks a free port and writes it to PORT_FILE once it listens.
usage: chunked_server.py FILE CHUNK_BYTES PORT_FILE"""
import os
import sys
from http.server import BaseHTTPRequestHandler, HTTPServer

path, chunk, port_file = sys.argv[1], int(sys.argv[2]), sys.argv[3]


class Handler(BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'  # BaseHTTPRequestHandler speaks 1.0 otherwise

    def do_GET(self):
        body = open(path, 'rb').read()
        self.send_response(200)
        self.send_header('Content-Type', 'text/xml; charset="utf-8"')
        self.send_header('Transfer-Encoding', 'chunked')
        self.send_header('Connection', 'close')
        self.end_headers()
        for i in range(0, len(body), chunk):
            part = body[i:i + chunk]
            self.wfile.write(b'%x\r\n%s\r\n' % (len(part), part))
            self.wfile.flush()
        self.wfile.write(b'0\r\n\r\n')
        self.close_connection = True

    def log_message(self, *args):
        pass


server = HTTPServer(('127.0.0.1', 0), Handler)
with open(port_file + '.tmp', 'w') as f:
    f.write(str(server.server_address[1]))
os.rename(port_file + '.tmp', port_file)
server.serve_forever()
